/*
 * Reads ranges of a 100003-byte file through the transport and compares them with the source,
 * while local servers serve it both plain and as part files and misbehave on request. Request
 * builds a TransportRequest over a list of servers, and Read passes it to DownloadURLDispatch,
 * which picks the transport by the location's scheme. Failures are observed from three sides: the
 * streaming log through Tap, the error records, and the servers' own request counts. The fixture
 * fixes the servers' priorities, so a test knows which one is asked first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <random>

#include "Corvanta/Error.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "Corvanta/Network/Transport.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/TempDir.h"
#include "ServerList/ServerListTesting.h"
#include "Transport/TransportTesting.h"

namespace Corvanta::Streaming::Transport {
namespace {
using Network::Test::Fault;
using Network::Test::RefusingPort;
using Network::Test::TestServer;

constexpr int64_t kSize = 100003;  // 26 parts of B 1000, P 4000; the last one holds 3 bytes
// Requests hold a pointer to this layout, so it has to outlive them.
const ChunkLayout kLayout{1000, 4000};

// Every entry of "Logs/Streaming.log" while a test runs.
std::mutex logMutex;
std::vector<std::string> logEntries;
// The lock keeps an entry arriving from another thread from colliding with a count in LogCount.
void Tap(const char* entry) {
  std::lock_guard<std::mutex> hold(logMutex);
  logEntries.push_back(entry);
}
// Counts entries that contain the text, not occurrences: an entry that holds it twice adds 1.
size_t LogCount(const std::string& text) {
  std::lock_guard<std::mutex> hold(logMutex);
  size_t n = 0;
  for (const std::string& e : logEntries) n += e.find(text) != std::string::npos;
  return n;
}

// Priorities 99, 98 ...: equal scores keep the order the servers were added in.
int32_t countdown = 99;
// At 0 it stays at 0, so the order by falling priority holds for the first 99 draws after a reset.
int32_t Countdown() { return countdown > 0 ? countdown-- : 0; }

class DownloadURLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    System::SetBundleParentOverride(temp.c_str());
    {
      std::lock_guard<std::mutex> hold(logMutex);
      logEntries.clear();
    }
    Testing::SetStreamingLogTap(Tap);
    // Start each test from the same priorities, whatever an earlier one drew.
    countdown = 99;
    URL::Testing::SetPrioritySource(Countdown);
    data = Network::Test::GenerateBody(size_t(kSize), 3);
    for (TestServer* s : {&server, &spare}) {
      ASSERT_TRUE(s->Start());
      s->ServeBlob("/files/f", data);
      // The part files appear beside the plain blob as /files/f.0, /files/f.1 and so on, so a
      // fault can be set on one part alone.
      s->ServeParts("/files/f", data, kLayout.blockSize, kLayout.partSize);
    }
  }
  void TearDown() override {
    // Stalled answers are let go first, so that no request is still held when the servers are
    // destroyed.
    server.ReleaseStalls();
    spare.ReleaseStalls();
    URL::Testing::SetPrioritySource(nullptr);
    Testing::SetStreamingLogTap(nullptr);
    System::SetBundleParentOverride("");
  }

  // The servers and requestPath decide where the bytes come from; location supplies the scheme and
  // the name used in messages. Its host ends in .invalid, a domain that never resolves, so a
  // successful read must have used the listed servers.
  TransportRequest Request(bool chunked, std::vector<std::string> servers, int32_t attempts = 3) {
    TransportRequest request;
    request.layout = chunked ? &kLayout : nullptr;
    request.location = "http://example.invalid/files/f";
    request.requestPath = "files/f";
    request.attempts = attempts;
    request.servers = Lock::RefPtr<URL::ServerList>(new URL::ServerList);
    for (const std::string& url : servers) request.servers->AddServer(url.c_str(), "");
    return request;
  }
  // Reads into a buffer filled with a pattern no served byte run has.
  bool Read(TransportRequest& request, int64_t offset, int64_t size, std::string* out) {
    out->assign(size_t(size), '\xA5');
    countdown = 99;
    // The file size is fixed at kSize here, so tests with a file of another size call DownloadURL
    // themselves.
    return DownloadURLDispatch(&request, out->data(), kSize, offset, size);
  }
  // SetUp does not clear the records, so tests compare with a count taken beforehand and read
  // front() as the newest.
  std::vector<Error::RecordCopy> DownloadRecords() {
    std::vector<Error::RecordCopy> records;
    (void)Error::CollectRecords(Error::GetRecords(), Error::kCategoryDownload, &records);
    return records;
  }

  ::Corvanta::Test::TempDir temp;
  std::string data;
  TestServer server, spare;
};

// Random ranges, the layout's edge cases among them, read plain and chunked, equal the source.
TEST_F(DownloadURLTest, EveryRangeEqualsTheSource) {
  // {3999, 8002} touches four parts, with 1 + 4000 + 4000 + 1 bytes. {99990, 13} takes the last 10
  // bytes of part 24 and all 3 of part 25.
  std::vector<std::pair<int64_t, int64_t>> ranges = {
      {2500, 1000}, {3500, 1000}, {0, 1}, {kSize - 1, 1}, {100000, 3}, {99990, 13}, {3999, 8002}, {0, kSize}};
  // The fixed seed gives the same ranges on each run, so a failure can be repeated.
  std::mt19937 random(11);
  for (int i = 0; i < 40; ++i) {
    int64_t offset = int64_t(random() % uint32_t(kSize));
    // The offset is below kSize, so at least one byte remains and the modulus cannot be 0; sizes
    // run from 1 to 20000.
    int64_t size = 1 + int64_t(random() % uint32_t(std::min<int64_t>(kSize - offset, 20000)));
    ranges.emplace_back(offset, size);
  }
  for (bool chunked : {false, true}) {
    TransportRequest request = Request(chunked, {server.Url()});
    for (auto [offset, size] : ranges) {
      SCOPED_TRACE((chunked ? "chunked " : "plain ") + std::to_string(offset) + "+" + std::to_string(size));
      std::string out;
      ASSERT_TRUE(Read(request, offset, size, &out));
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to 100003 bytes.
      EXPECT_TRUE(out == data.substr(size_t(offset), size_t(size)));
    }
  }
}

// A 3999-byte file: a range in its last block asks for data up to the file's last byte.
TEST_F(DownloadURLTest, TheLastShortBlockEndsAtTheFilesEnd) {
  std::string small = data.substr(0, 3999);
  server.ServeParts("/files/s", small, 1000, 4000);
  TransportRequest request = Request(true, {server.Url()});
  request.requestPath = "files/s";
  std::string out(499, '\0');
  ASSERT_TRUE(DownloadURL(&request, out.data(), 3999, 3500, 499));
  EXPECT_EQ(out, small.substr(3500));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].path, "/files/s.0");
  // Block 3 starts at 3 * 1032 = 3096 and holds 32 + 999 = 1031 bytes, so its last byte is 4126,
  // one less than for a full block.
  EXPECT_EQ(server.Requests()[0].Header("Range"), "bytes=3096-4126");
}

// Answers with bytes from elsewhere in the file fail every attempt; no wrong byte is returned.
TEST_F(DownloadURLTest, AnswersOutsideTheRangeFail) {
  struct Case {
    const char* name;
    bool chunked;
    Fault fault;
  } cases[] = {
      {"200 with the whole plain file", false, [] { Fault f; f.ignoreRange = true; return f; }()},
      {"200 with the whole part file", true, [] { Fault f; f.ignoreRange = true; return f; }()},
      {"Content-Range one byte later", false, [] { Fault f; f.contentRangeOffByOne = true; return f; }()},
      {"Content-Range one byte later, chunked", true, [] { Fault f; f.contentRangeOffByOne = true; return f; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows fault different paths, so the fault of the row before has to go.
    server.ClearFaults();
    server.SetFault(c.chunked ? "/files/f.1" : "/files/f", c.fault);
    TransportRequest request = Request(c.chunked, {server.Url()});
    std::string out;
    size_t before = DownloadRecords().size();
    // Bytes 5000 to 6199 lie inside part 1, hence the fault on /files/f.1. The range starts past
    // byte 0, so the front of a whole body would be the wrong data.
    EXPECT_FALSE(Read(request, 5000, 1200, &out));
    EXPECT_EQ(out, std::string(1200, '\xA5'));  // nothing from elsewhere reached the buffer
    ASSERT_GT(DownloadRecords().size(), before);
    EXPECT_NE(DownloadRecords().front().text.find("DownloadURL failed"), std::string::npos);
  }
  // A range from byte 0 takes the whole body's first bytes: they are the range.
  Fault whole;
  whole.ignoreRange = true;
  server.SetFault("/files/f.0", whole);
  TransportRequest request = Request(true, {server.Url()});
  std::string out;
  ASSERT_TRUE(Read(request, 0, 1500, &out));
  EXPECT_EQ(out, data.substr(0, 1500));
}

TEST_F(DownloadURLTest, AFlippedByteIsFetchedAgain) {
  Fault once;
  // The request covers part 1 from its first block, so position 1764 is the same in the part file
  // and in the answer. It is data byte 1700 of the part, or 5700 of the file, inside the range
  // 4000 to 6999.
  once.flipByteAt = 1032 + 32 + 700;  // in the second block of part 1
  once.times = 1;
  server.SetFault("/files/f.1", once);
  TransportRequest request = Request(true, {server.Url()});
  std::string out;
  ASSERT_TRUE(Read(request, 4000, 3000, &out));
  EXPECT_EQ(out, data.substr(4000, 3000));
  EXPECT_EQ(server.RequestCount("/files/f.1"), 2u);
  EXPECT_EQ(LogCount("MD5 check failed - http://example.invalid/files/f"), 1u);
}

TEST_F(DownloadURLTest, AByteFlippedEveryTimeFailsAfterTheAttempts) {
  Fault always;
  always.flipByteAt = 1032 + 32 + 700;
  server.SetFault("/files/f.1", always);
  TransportRequest request = Request(true, {server.Url()}, 3);
  std::string out;
  size_t before = DownloadRecords().size();
  EXPECT_FALSE(Read(request, 4000, 3000, &out));
  EXPECT_EQ(server.RequestCount("/files/f.1"), 3u);
  // A failed digest check is logged per attempt, while the download as a whole adds a single error
  // record.
  EXPECT_EQ(LogCount("MD5 check failed"), 3u);
  std::vector<Error::RecordCopy> records = DownloadRecords();
  ASSERT_EQ(records.size(), before + 1);
  EXPECT_EQ(records.front().category, uint32_t(Error::kCategoryDownload));
  // The 206 is the HTTP status of the answer: the server reported success and the digest check
  // alone rejected it.
  EXPECT_EQ(records.front().text, "MD5 check failed - http://example.invalid/files/f (206)");
}

// A transfer cut short fails its attempt; the next attempt gets the whole range.
TEST_F(DownloadURLTest, ACutTransferIsFetchedAgain) {
  struct Case {
    const char* name;
    Fault fault;
  } cases[] = {
      {"the connection dropped after 600 bytes", [] { Fault f; f.dropAfterBytes = 600; f.times = 1; return f; }()},
      {"a length longer than the body sent", [] { Fault f; f.declareExtraBytes = 100; f.times = 1; return f; }()},
  };
  for (bool chunked : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (chunked ? " (chunked)" : ""));
      std::string path = chunked ? "/files/f.0" : "/files/f";
      // The server keeps counting across rows, so the two requests, the cut one and its repeat,
      // are measured from here.
      size_t before = server.RequestCount(path);
      server.SetFault(path, c.fault);
      TransportRequest request = Request(chunked, {server.Url()});
      std::string out;
      ASSERT_TRUE(Read(request, 1000, 2000, &out));
      EXPECT_EQ(out, data.substr(1000, 2000));
      EXPECT_EQ(server.RequestCount(path), before + 2);
    }
  }
}

TEST_F(DownloadURLTest, ASlowServerSucceeds) {
  Fault slow;
  slow.blockBytes = 4096;
  // 20000 bytes make 5 blocks of at most 4096, about 100 ms of delay in all.
  slow.delayPerBlockMs = 20;
  server.SetFault("/files/f", slow);
  TransportRequest request = Request(false, {server.Url()});
  std::string out;
  ASSERT_TRUE(Read(request, 10, 20000, &out));
  EXPECT_EQ(out, data.substr(10, 20000));
}

// The first server stalls: the second is asked after the list's time-out, and the first's
// request, detached, is cancelled at its first block without a byte reaching the buffer.
TEST_F(DownloadURLTest, AStalledServerIsPassedOverAfterTheListsTimeOut) {
  // A range larger than the sockets' buffers, so that a cancelled answer is cut off.
  auto big = std::make_shared<const std::string>(Network::Test::GenerateBody(32 << 20, 5));
  server.ServeBlob("/files/big", big);
  spare.ServeBlob("/files/big", big);
  Fault stall;
  stall.stallBeforeAnswer = true;
  server.SetFault("/files/big", stall);
  TransportRequest request = Request(false, {server.Url(), spare.Url()});
  request.requestPath = "files/big";
  const int64_t size = 16 << 20;
  std::string out(size_t(size), '\0');
  auto start = std::chrono::steady_clock::now();
  // This test bypasses Read, so it resets the priorities itself to have the stalling server asked
  // first.
  countdown = 99;
  ASSERT_TRUE(DownloadURL(&request, out.data(), int64_t(big->size()), 100, size));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_TRUE(out == big->substr(100, size_t(size)));
  {
    // The list's mutex is held while the counters of its servers are read.
    Lock::ScopedLock hold(request.servers->Mutex());
    EXPECT_EQ(request.servers->FindServer(server.Url())->timeouts, 1);
    EXPECT_EQ(request.servers->FindServer(spare.Url())->timeouts, 0);
  }
  // A copy of the good result, to be compared once the late answer of the first server has been
  // dealt with.
  std::string before = out;
  server.ReleaseStalls();
  // Waiting for the first server's body to end makes the last check meaningful: before that, a
  // late write could still be on its way.
  ASSERT_TRUE(server.WaitForBodies("/files/big", 1));
  EXPECT_EQ(server.BodiesCut("/files/big"), 1);
  EXPECT_TRUE(out == before);
}

// A first server that is down, or that answers 404, is passed over within the attempts.
TEST_F(DownloadURLTest, AFailingFirstServerIsPassedOver) {
  RefusingPort refusing;
  TestServer missing;
  ASSERT_TRUE(missing.Start());
  for (std::string first : {refusing.Url(), missing.Url()}) {
    SCOPED_TRACE(first);
    TransportRequest request = Request(true, {first, server.Url()}, 3);
    std::string out;
    ASSERT_TRUE(Read(request, 3500, 1000, &out));
    EXPECT_EQ(out, data.substr(3500, 1000));
    Lock::ScopedLock hold(request.servers->Mutex());
    // The range needs parts 0 and 1, yet the first server is charged with one failure, so it did
    // not fail again for the second part.
    EXPECT_EQ(request.servers->FindServer(first)->failures, 1);
  }
}

TEST_F(DownloadURLTest, WithEveryServerDownTheDownloadFailsWithinTheAttempts) {
  RefusingPort a, b;
  TransportRequest request = Request(false, {a.Url(), b.Url()}, 3);
  std::string out;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Read(request, 0, 100, &out));
  // A refused connection fails at once, so three attempts have to take less than three time-outs
  // of 1000 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * 1000));
  // The entries follow the attempts, not the servers: two servers and three attempts give three.
  EXPECT_EQ(LogCount("DownloadURL failed"), 3u);
  EXPECT_EQ(DownloadRecords().front().code, uint32_t(URL::kStatusNoConnection));
}

TEST_F(DownloadURLTest, ALayoutThatCannotBeFailsWithoutARequest) {
  // The last layout has parts of one and a half blocks, which would cut a block in two.
  for (ChunkLayout layout : {ChunkLayout{0, 4000}, ChunkLayout{1000, 0}, ChunkLayout{1000, 1500}}) {
    SCOPED_TRACE(std::to_string(layout.blockSize) + "/" + std::to_string(layout.partSize));
    TransportRequest request = Request(true, {server.Url()});
    request.layout = &layout;
    std::string out;
    EXPECT_FALSE(Read(request, 0, 100, &out));
    EXPECT_NE(DownloadRecords().front().text.find("Invalid chunk layout"), std::string::npos);
  }
  // The layout is checked before any server is contacted, so a bad one costs no request.
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(DownloadURLTest, TheSchemeChoosesTheTransport) {
  std::string path = temp.WriteFile("local", data);
  TransportRequest request = Request(false, {});
  // The upper-case scheme shows that it is matched ignoring case. The server list is empty, so the
  // bytes can come from the local file alone.
  request.location = ("FILE://" + path).c_str();
  std::string out;
  ASSERT_TRUE(Read(request, 7, 500, &out));
  EXPECT_EQ(out, data.substr(7, 500));
  // Only 10 bytes remain from this offset, and a short read fails instead of returning a part.
  EXPECT_FALSE(Read(request, kSize - 10, 20, &out));  // fewer bytes than asked
  request.location = "ftp://example.invalid/files/f";
  EXPECT_FALSE(Read(request, 0, 10, &out));
}

}  // namespace
}  // namespace Corvanta::Streaming::Transport
