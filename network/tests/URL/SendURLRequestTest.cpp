/*
 * Checks what SendURLRequest puts on the wire and when it refuses to send, using a local server
 * that records the requests it gets. A RecordingCallback supplies the settings of a request and
 * collects its events. Most tests run on both paths: a synchronous call has finished when it
 * returns, while an asynchronous one has to be awaited with WaitDone before its results are read.
 * The callback lives on the test's stack, so it has to outlast the request. EscapeURL is checked
 * alone and then through a real request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "Corvanta/Network/Test/TestServer.h"
#include "Corvanta/Network/URL.h"
#include "URL/URLInternal.h"
#include "URL/URLTesting.h"
#include "helpers/RecordingCallback.h"

namespace Corvanta::URL {
namespace {
using Network::Test::Fault;
using Network::Test::RecordedRequest;
using Network::Test::TestServer;
using Test::RecordingCallback;

class SendURLRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    // The blob is 20 bytes long, the figure behind the lengths and block counts below.
    server.ServeBlob("/blob", std::string("0123456789abcdefghij"));
  }
  TestServer server;
};

// Each row's request as the server received it.
TEST_F(SendURLRequestTest, BuildsTheRequestInTheCallbacksOrder) {
  // Each row changes a few settings of a fresh callback. With no method set, a body makes the
  // request a POST, wantsBody false makes it a HEAD, and anything else is a GET.
  struct Case {
    const char* name;
    std::function<void(RecordingCallback&)> set;
    const char* method;
    const char* body;
    std::vector<std::pair<const char*, const char*>> headers;  // value null: the header is absent
  } cases[] = {
      {"a GET with a body", [](RecordingCallback& c) { c.method = "GET", c.body = "abc"; }, "GET", "",
       {{"Content-type", nullptr}}},
      {"a three-byte POST", [](RecordingCallback& c) { c.body = "abc"; }, "POST", "abc\r\n",
       {{"Content-type", "text/html"}}},
      {"a PUT with its own content type", [](RecordingCallback& c) { c.method = "PUT", c.body = "x", c.contentType = "a/b"; },
       "PUT", "x\r\n", {{"Content-type", "a/b"}}},
      {"a range", [](RecordingCallback& c) { c.range = {0, 99}; }, "GET", "", {{"Range", "bytes=0-99"}}},
      {"a cookie without a value", [](RecordingCallback& c) { c.cookie = {"name", nullptr}; }, "GET", "",
       {{"Cookie", nullptr}}},
      {"a cookie", [](RecordingCallback& c) { c.cookie = {"name", "value"}; }, "GET", "", {{"Cookie", "name=value"}}},
      {"an empty authorization", [](RecordingCallback& c) { c.authorization = ""; }, "GET", "",
       {{"Authorization", nullptr}}},
      {"extra headers replace earlier ones",
       [](RecordingCallback& c) {
         // Extra headers win over both a header set by its own property, here Authorization, and a
         // default one such as User-Agent.
         c.authorization = "first";
         c.hasExtraHeaders = true;
         c.extraHeaders = {{"Authorization", "second"}, {"User-Agent", "Other"}, {"X-Extra", "1"}};
       },
       "GET", "", {{"Authorization", "second"}, {"User-Agent", "Other"}, {"X-Extra", "1"}}},
      {"the default user agent", [](RecordingCallback&) {}, "GET", "", {{"User-Agent", "Corvanta Web Client"}}},
      {"no body wanted", [](RecordingCallback& c) { c.wantsBody = false; }, "HEAD", "", {}},
  };
  for (bool synchronous : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (synchronous ? " (synchronous)" : ""));
      RecordingCallback callback;
      callback.synchronous = synchronous;
      c.set(callback);
      // The server's list grows with each row, so exactly one new entry is expected and back() is
      // the one to inspect.
      size_t before = server.Requests().size();
      (void)SendURLRequest(server.Url("/blob").c_str(), &callback);
      ASSERT_TRUE(callback.WaitDone());
      std::vector<RecordedRequest> requests = server.Requests();
      ASSERT_EQ(requests.size(), before + 1);
      const RecordedRequest& r = requests.back();
      EXPECT_EQ(r.method, c.method);
      EXPECT_EQ(r.body, c.body);
      for (const auto& [name, value] : c.headers) {
        SCOPED_TRACE(name);
        // An absent header and an empty one both read as "", so presence is checked separately.
        EXPECT_EQ(r.HasHeader(name), value != nullptr);
        EXPECT_EQ(r.Header(name), value ? value : "");
      }
    }
  }
}

// A HEAD request's answer has no body to deliver.
TEST_F(SendURLRequestTest, AHeadRequestGetsTheHeadersOnly) {
  RecordingCallback callback;
  callback.wantsBody = false;
  ASSERT_TRUE(SendURLRequest(server.Url("/blob").c_str(), &callback));
  ASSERT_TRUE(callback.WaitDone());
  EXPECT_EQ(callback.status, 0);
  EXPECT_EQ(callback.blocks, 0);
  // The length comes from the Content-Length header, which a HEAD answer carries although no block
  // follows.
  EXPECT_EQ(callback.contentLength, 20);
}

// The body collector of the streaming manifests, synchronous; its body grows across requests.
TEST_F(SendURLRequestTest, HttpCallbackCollectsTheWholeBody) {
  System_Streaming::HttpCallback callback;
  ASSERT_TRUE(SendURLRequest(server.Url("/blob").c_str(), &callback));
  EXPECT_EQ(callback.CompletionStatus(), 0u);
  ASSERT_TRUE(SendURLRequest(server.Url("/blob").c_str(), &callback));
  EXPECT_EQ(callback.Body(), "0123456789abcdefghij0123456789abcdefghij");
  // The callback is not emptied between requests: 20 bytes from each of the two make 40.
  EXPECT_EQ(callback.BytesReceived(), 40u);
  EXPECT_FALSE(SendURLRequest(server.Url("/missing").c_str(), &callback));
  // A synchronous call reports failure twice, as its return value and as the completion status,
  // which here tells why.
  EXPECT_EQ(callback.CompletionStatus(), uint32_t(kStatusNotFound));
}

// The time-out is an idle time-out: a body that keeps coming is never cut, however long it takes.
TEST_F(SendURLRequestTest, ABodyThatKeepsComingOutlastsTheTimeOut) {
  Fault slow;
  slow.blockBytes = 2;
  slow.delayPerBlockMs = 150;
  server.SetFault("/blob", slow);  // 10 blocks: 1.5 s in all, each gap far within the time-out
  for (bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous);
    RecordingCallback callback;
    callback.synchronous = synchronous;
    // The limit is shorter than the 1.5 s transfer and longer than the 150 ms gaps, so a limit on
    // the total time would fail here and an idle one does not.
    callback.timeoutMs = 1000;
    (void)SendURLRequest(server.Url("/blob").c_str(), &callback);
    ASSERT_TRUE(callback.WaitDone());
    EXPECT_EQ(callback.status, 0);
    EXPECT_EQ(callback.data, "0123456789abcdefghij");
  }
}

TEST(SendURLRequestIPv6, ReachesALoopbackServerOnIPv6) {
  // A machine without IPv6 loopback skips the test instead of failing it.
  if (!Network::Test::HasIPv6Loopback()) GTEST_SKIP() << "no [::1] on this machine";
  TestServer server("::1");
  ASSERT_TRUE(server.Start());
  server.ServeBlob("/blob", std::string("six"));
  RecordingCallback callback;
  callback.synchronous = true;
  ASSERT_TRUE(SendURLRequest(server.Url("/blob").c_str(), &callback));
  EXPECT_EQ(callback.data, "six");
}

TEST_F(SendURLRequestTest, AnInvertedRangeIsRefusedWithoutACompletion) {
  // The second range has a last byte of -1, and it too is refused instead of being taken as a
  // request for the whole body.
  for (ByteRange range : {ByteRange{100, 99}, ByteRange{0, -1}}) {
    for (bool synchronous : {false, true}) {
      SCOPED_TRACE(std::to_string(range.first) + "-" + std::to_string(range.last));
      RecordingCallback callback;
      callback.synchronous = synchronous;
      callback.range = range;
      EXPECT_FALSE(SendURLRequest(server.Url("/blob").c_str(), &callback));
      // The request was refused before it began, so no OnComplete follows and a caller must not
      // wait for one after this false. The wait of 200 ms gives a stray completion time to show
      // up.
      EXPECT_FALSE(callback.WaitDone(std::chrono::milliseconds(200)));
    }
  }
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(SendURLRequestTest, TextThatIsNoURLIsRefused) {
  for (const char* url : {"", "no url at all"}) {
    SCOPED_TRACE(url);
    RecordingCallback callback;
    EXPECT_FALSE(SendURLRequest(url, &callback));
    EXPECT_EQ(callback.completions, 0);
  }
  RecordingCallback callback;
  EXPECT_FALSE(SendURLRequest(nullptr, &callback));
}

// A percent sign is kept when two hex digits follow and escaped otherwise: %41 stays, %zz becomes
// %25zz and a final %4 becomes %254. Text that is already escaped therefore passes through
// unchanged, and escaping twice does no harm.
TEST(EscapeURL, KeepsWhatIsLegalAndEscapesTheRest) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"http://h:1/a/b?c=d&e=f#g", "http://h:1/a/b?c=d&e=f#g"},
      {"http://h/a b", "http://h/a%20b"},
      {"http://h/%41%zz%4", "http://h/%41%25zz%254"},
      {"http://h/\xC3\xA9\"<>\\", "http://h/%C3%A9%22%3C%3E%5C"},
      {"http://h/~-._!$'()*+,;=@[]", "http://h/~-._!$'()*+,;=@[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeURL(c.text), c.escaped);
  }
}

// The escaped value of a usage report reaches the server as it was written.
TEST_F(SendURLRequestTest, EscapedTextReachesTheServerUnchanged) {
  RecordingCallback callback;
  callback.synchronous = true;
  (void)SendURLRequest(server.Url("/a b%2Fc?v=%41&w=\xC3\xA9").c_str(), &callback);
  ASSERT_EQ(server.Requests().size(), 1u);
  // SendURLRequest escapes the URL itself. %2F and %41 are not decoded on the way, since a decoded
  // %2F would turn into a path separator.
  EXPECT_EQ(server.Requests()[0].target, "/a%20b%2Fc?v=%41&w=%C3%A9");
}

}  // namespace
}  // namespace Corvanta::URL
