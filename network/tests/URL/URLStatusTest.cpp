/*
 * Pins down how the outcome of a request becomes the status passed to OnComplete, on the
 * asynchronous and the synchronous path. Real requests to local servers cover answers, redirects,
 * time-outs and cancels, while ParseContentLength, HandleURLResponse and StatusFromCurlCode are
 * also called directly for cases a server cannot easily produce. The asynchronous path tells
 * causes apart that the synchronous one folds into status 8, so the tables carry an expectation
 * for each path. The last tests check that simultaneous first requests start one download thread
 * and that events run on it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Corvanta/Network/Test/TestServer.h"
#include "Corvanta/Network/URL.h"
#include "URL/URLInternal.h"
#include "URL/URLTesting.h"
#include "helpers/RecordingCallback.h"

namespace Corvanta::URL {
namespace {
using Network::Test::Fault;
using Network::Test::RefusingPort;
using Network::Test::SilentServer;
using Network::Test::TestServer;
using Test::RecordingCallback;

const std::string kBody(300000, 'b');  // more than one receive block

Fault Status(int32_t status) {
  Fault f;
  f.status = status;
  return f;
}
Fault Redirect(std::string to) {
  Fault f;
  f.redirectTo = std::move(to);
  return f;
}

// Every row on both paths; each request ends with exactly one OnComplete.
TEST(URLStatus, LoopbackAnswersMapToTheCompletionStatus) {
  TestServer server, other;
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(other.Start());
  RefusingPort refusing;
  SilentServer silent;
  server.ServeBlob("/blob", kBody);
  other.ServeBlob("/blob", std::string("other server"));
  for (int32_t code : {304, 400, 403, 404, 500}) server.SetFault("/" + std::to_string(code), Status(code));
  // The chain has a relative step on the same server and then an absolute one to the other server,
  // so both forms of target are followed.
  server.SetFault("/r1", Redirect("/r2"));
  server.SetFault("/r2", Redirect(other.Url("/blob")));
  server.SetFault("/loop", Redirect("/loop"));
  // A server must not be able to steer a request to a local file, so this redirect has to end as a
  // failure without data.
  server.SetFault("/tofile", Redirect("file:///etc/hostname"));

  struct Case {
    const char* name;
    std::string url;
    int32_t asynchronous, synchronous;  // the status per path
    std::string data;
    int32_t statusCode;  // the last OnStatusCode; 0: none
    void (*set)(RecordingCallback&);
  } cases[] = {
      {"200", server.Url("/blob"), 0, 0, kBody, 200, nullptr},
      {"206", server.Url("/blob"), 0, 0, kBody.substr(0, 10), 206, [](RecordingCallback& c) { c.range = {0, 9}; }},
      {"304", server.Url("/304"), 4, 4, "", 304, nullptr},
      {"400", server.Url("/400"), 10, 10, "", 400, nullptr},
      {"403", server.Url("/403"), 6, 6, "", 403, nullptr},
      {"404", server.Url("/404"), 3, 3, "", 404, nullptr},
      {"500", server.Url("/500"), 1, 1, "", 500, nullptr},
      {"a refused port", refusing.Url("/x"), 8, 8, "", 0, nullptr},
      {"a stall past the time-out", silent.Url("/x"), 2, 8, "", 0, [](RecordingCallback& c) { c.timeoutMs = 300; }},
      {"a URL that is no HTTP URL", "file:///etc/hostname", 1, 1, "", -1, nullptr},
      {"a redirect chain", server.Url("/r1"), 0, 0, "other server", 200, nullptr},
      {"a redirect loop", server.Url("/loop"), 1, 8, "", 0, nullptr},
      {"a redirect to file://", server.Url("/tofile"), 1, 8, "", 0, nullptr},
      {"refused data", server.Url("/blob"), 5, 5, "*", 200, [](RecordingCallback& c) { c.refuseData = true; }},
      {"a cancel after a block", server.Url("/blob"), 9, 9, "*", 200, [](RecordingCallback& c) { c.cancelAfterBlocks = 1; }},
      {"a cancel after a refused block", server.Url("/blob"), 9, 9, "*", 200,
       [](RecordingCallback& c) { c.cancelAfterBlocks = 1, c.refuseData = true; }},
  };
  // The callbacks are kept to the end of the test, so that a late second completion is counted
  // instead of reaching a destroyed object.
  std::vector<std::unique_ptr<RecordingCallback>> callbacks;
  for (bool synchronous : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (synchronous ? " (synchronous)" : ""));
      auto callback = std::make_unique<RecordingCallback>();
      callback->synchronous = synchronous;
      if (c.set) c.set(*callback);
      int32_t expected = synchronous ? c.synchronous : c.asynchronous;
      bool sent = SendURLRequest(c.url.c_str(), callback.get());
      ASSERT_TRUE(callback->WaitDone());
      // An asynchronous send returns true once the request is accepted, even if it fails later, so
      // the caller has to look at the status. A synchronous send returns true for status 0 alone.
      EXPECT_EQ(sent, synchronous ? expected == 0 : true);
      std::lock_guard<std::mutex> hold(callback->mutex);
      EXPECT_EQ(callback->status, expected);
      // The size of the first block is not fixed, so these rows check the number of blocks and not
      // the data.
      if (c.data == "*") {
        EXPECT_EQ(callback->blocks, 1);  // stopped after the first block
      } else {
        EXPECT_EQ(callback->data, c.data);
      }
      EXPECT_EQ(callback->statusCodes.empty() ? 0 : callback->statusCodes.back(), c.statusCode);
      callbacks.push_back(std::move(callback));
    }
  }
  // Nothing completes twice, not even late.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (auto& callback : callbacks) EXPECT_EQ(callback->completions, 1);
}

// The body of a redirect answer never reaches OnData, and a 2xx answer's headers reach their
// callbacks with a 64-bit length.
TEST(URLStatus, OnlyTheFinalAnswerReachesTheCallback) {
  TestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeBlob("/blob", std::string("final"));
  server.SetFault("/moved", Redirect("/blob"));
  RecordingCallback callback;
  ASSERT_TRUE(SendURLRequest(server.Url("/moved").c_str(), &callback));
  ASSERT_TRUE(callback.WaitDone());
  EXPECT_EQ(callback.status, 0);
  EXPECT_EQ(callback.data, "final");
  // The redirect's own code is absent from the list, so a callback may take the first code it sees
  // as the final one.
  EXPECT_EQ(callback.statusCodes, std::vector<int32_t>{200});
  EXPECT_EQ(callback.responsesOK, 1);
  EXPECT_EQ(callback.contentLength, 5);
}

// Content-Length is read as it stands: a 3 GiB body is no 2147483647.
TEST(URLStatus, ContentLengthIsSixtyFourBits) {
  // Surrounding spaces are allowed, but a sign or trailing text is refused. The largest accepted
  // value is INT64_MAX; one more is refused, not wrapped or clamped.
  struct Case {
    const char* value;
    bool read;
    int64_t length;
  } cases[] = {
      {"1234", true, 1234},
      {" 3221225472 ", true, 3221225472ll},
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"-1", false, 0},
      {"12x", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    int64_t length = 0;
    EXPECT_EQ(Internal::ParseContentLength(c.value, &length), c.read);
    // The length is compared after a successful parse only; on failure its value is left open.
    if (c.read) {
      EXPECT_EQ(length, c.length);
    }
  }
  // The header's name is matched ignoring case.
  RecordingCallback callback;
  Internal::Response response;
  response.code = 200;
  response.headers = {{"content-length", "3221225472"}, {"LAST-MODIFIED", "then"}};
  int32_t status = -1;
  EXPECT_TRUE(Internal::HandleURLResponse(response, &callback, kNoRange, &status));
  EXPECT_EQ(callback.contentLength, 3221225472ll);
  EXPECT_EQ(callback.lastModified, "then");
}

TEST(URLStatus, CurlCodesMapToStatusesPerPath) {
  struct Case {
    CURLcode code;
    int32_t asynchronous, synchronous;
  } cases[] = {
      {CURLE_OK, 0, 0},
      {CURLE_OPERATION_TIMEDOUT, 2, 8},
      {CURLE_COULDNT_RESOLVE_HOST, 7, 8},
      {CURLE_COULDNT_CONNECT, 8, 8},
      {CURLE_SEND_ERROR, 8, 8},
      {CURLE_RECV_ERROR, 8, 8},
      {CURLE_GOT_NOTHING, 8, 8},
      {CURLE_PARTIAL_FILE, 1, 8},
      {CURLE_TOO_MANY_REDIRECTS, 1, 8},
      {CURLE_UNSUPPORTED_PROTOCOL, 1, 8},
      {CURLE_SSL_CONNECT_ERROR, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(curl_easy_strerror(c.code));
    EXPECT_EQ(Internal::StatusFromCurlCode(c.code, Internal::Path::kAsynchronous), c.asynchronous);
    EXPECT_EQ(Internal::StatusFromCurlCode(c.code, Internal::Path::kSynchronous), c.synchronous);
  }
}

// A ranged request takes a 206 that names exactly its range, or a 200 when it starts at 0.
TEST(URLStatus, ARangedRequestAcceptsOnlyItsOwnBytes) {
  // Both ends of the Content-Range must equal the range asked for, while the total may be unknown.
  // "bytes 100-199" is refused because it lacks the part after the slash.
  struct Case {
    const char* name;
    int32_t code;
    const char* contentRange;  // null: none
    ByteRange asked;
    bool accepted;
  } cases[] = {
      {"206 exactly", 206, "bytes 100-199/1000", {100, 199}, true},
      {"206 with an unknown total", 206, "bytes 100-199/*", {100, 199}, true},
      {"206 one byte later", 206, "bytes 101-200/1000", {100, 199}, false},
      {"206 shorter", 206, "bytes 100-198/1000", {100, 199}, false},
      {"206 without Content-Range", 206, nullptr, {100, 199}, false},
      {"206 with a malformed Content-Range", 206, "bytes 100-199", {100, 199}, false},
      {"200 for a range from 0", 200, nullptr, {0, 99}, true},
      {"200 for a range from 100", 200, nullptr, {100, 199}, false},
      {"204 for a range", 204, nullptr, {0, 99}, false},
      {"200 without a range", 200, nullptr, kNoRange, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCallback callback;
    Internal::Response response;
    response.code = c.code;
    if (c.contentRange) response.headers = {{"Content-Range", c.contentRange}};
    int32_t status = -1;
    EXPECT_EQ(Internal::HandleURLResponse(response, &callback, c.asked, &status), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(status, kStatusFailure);
    }
    // A rejected answer must not be announced as a good response, or the callback would prepare
    // for data that is not its own.
    EXPECT_EQ(callback.responsesOK, c.accepted ? 1 : 0);
  }
}

TEST(URLStatus, TwoFirstRequestsAtOnceStartOneDownloadThread) {
  TestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeBlob("/blob", std::string("x"));
  // Several rounds give the race between the two senders more chances to show.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    Testing::RestartDownloadThread();
    // The count is read after the restart, so that the restart itself is not part of the
    // difference.
    int32_t before = Testing::DownloadThreadStarts();
    RecordingCallback a, b;
    std::atomic<int> ready{0};
    auto send = [&](RecordingCallback* callback) {
      ready.fetch_add(1);
      // Each sender spins until the other has arrived, so both calls begin as close together as
      // possible. The bound keeps the test from hanging if one thread does not start.
      for (int spin = 0; ready.load() < 2 && spin < 10000000; ++spin) {
      }
      EXPECT_TRUE(SendURLRequest(server.Url("/blob").c_str(), callback));
    };
    std::thread first(send, &a), second(send, &b);
    first.join();
    second.join();
    // The joins end the sending threads only; the requests may still be running, so both are
    // awaited before a and b go out of scope.
    ASSERT_TRUE(a.WaitDone());
    ASSERT_TRUE(b.WaitDone());
    EXPECT_EQ(Testing::DownloadThreadStarts(), before + 1);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
  }
}

// The events of an asynchronous request run on the download thread, not on the sender's.
TEST(URLStatus, AsynchronousEventsRunOnTheDownloadThread) {
  TestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeBlob("/blob", std::string("x"));
  struct ThreadCallback : RecordingCallback {
    std::thread::id dataThread, completeThread;
    bool OnData(const void* bytes, int32_t length) override {
      dataThread = std::this_thread::get_id();
      return RecordingCallback::OnData(bytes, length);
    }
    void OnComplete(int32_t s) override {
      // The id is stored before the base class records the completion, because WaitDone may then
      // return and the test thread read it.
      completeThread = std::this_thread::get_id();
      RecordingCallback::OnComplete(s);
    }
  } callback;
  ASSERT_TRUE(SendURLRequest(server.Url("/blob").c_str(), &callback));
  ASSERT_TRUE(callback.WaitDone());
  EXPECT_NE(callback.completeThread, std::this_thread::get_id());
  // A default thread id names no thread, so this equality also fails if OnData was not called.
  EXPECT_EQ(callback.dataThread, callback.completeThread);
}

}  // namespace
}  // namespace Corvanta::URL
