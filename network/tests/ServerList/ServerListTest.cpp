#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Corvanta/Network/ServerList.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "ServerList/ServerListTesting.h"
#include "helpers/RecordingCallback.h"

namespace Corvanta::URL {
namespace {
using Network::Test::Fault;
using Network::Test::RefusingPort;
using Network::Test::TestServer;
using Test::RecordingCallback;

ServerEntry Entry(double attempts, double failures, double timeouts, double responseNs, double speed) {
  ServerEntry e;
  e.attempts = attempts;
  e.failures = failures;
  e.timeouts = timeouts;
  if (responseNs > 0) e.responseTime.Add(responseNs);
  if (speed > 0) e.speed.Add(speed);
  return e;
}

TEST(ServerListScore, FollowsTheScoreRule) {
  struct Case {
    const char* name;
    double bestSpeed, timeoutMs;
    ServerEntry entry;
    double score;
  } cases[] = {
      {"never tried", 0, 1000, Entry(0, 0, 0, 0, 0), 146.41000000000008},
      {"10 attempts, 10 time-outs", 0, 1000, Entry(10, 0, 10, 0, 0), 110 * 1.1 * 0.1 * 1.1},
      {"no speed sample", 500, 1000, Entry(2, 0, 0, 0, 0), 110 * 1.1 * 1.1 * 1.1},
      {"a speed but no best speed", 0, 1000, Entry(2, 0, 0, 0, 100), 110 * 1.1 * 1.1 * 0.1},
      {"half the best speed", 400, 1000, Entry(2, 0, 0, 0, 200), 110 * 1.1 * 1.1 * 0.6},
      {"failures and half the time-out to answer", 0, 1000, Entry(4, 2, 0, 500e6, 0), 60 * 0.6 * 1.1 * 1.1},
      {"slower to answer than the time-out", 0, 1000, Entry(1, 0, 0, 2e9, 0), 10 * 1.1 * 1.1 * 1.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ServerList::ScoreServer(c.bestSpeed, c.timeoutMs, c.entry), c.score, 1e-9);
  }
  EXPECT_EQ(ServerList::ScoreServer(0, 1000, Entry(0, 0, 0, 0, 0)), 146.41000000000008);
  EXPECT_NEAR(ServerList::ScoreServer(0, 1000, Entry(10, 0, 10, 0, 0)), 13.31, 1e-9);
}

TEST(ServerListScore, MovingAverageKeepsItsWindow) {
  MovingAverage average(3);
  struct Step {
    double sample, mean;
  } steps[] = {{1, 1}, {2, 1.5}, {3, 2}, {10, 5}, {10, 23.0 / 3}, {10, 10}};
  for (const Step& s : steps) {
    average.Add(s.sample);
    EXPECT_DOUBLE_EQ(average.Mean(), s.mean);
  }
  EXPECT_EQ(average.Count(), 6);
}

std::vector<std::string> Order(ServerList* list) {
  Lock::ScopedLock hold(list->Mutex());
  std::vector<std::string> order;
  for (const ServerEntry& e : list->Servers()) order.push_back(e.url);
  return order;
}

TEST(ServerListShuffle, AFixedSeedGivesAFixedOrder) {
  auto make = [] {
    Lock::RefPtr<ServerList> list(new ServerList);
    for (const char* url : {"http://a", "http://b", "http://c", "http://d", "http://e"}) list->AddServer(url, "");
    return list;
  };
  std::vector<std::vector<std::string>> orders;
  for (int run = 0; run < 2; ++run) {
    Testing::SeedPriorities(7);
    Lock::RefPtr<ServerList> list = make();
    ServerList::ShufflePriorities(list.get());
    orders.push_back(Order(list.get()));
    Lock::ScopedLock hold(list->Mutex());
    for (size_t i = 0; i < list->Servers().size(); ++i) {
      const ServerEntry& e = list->Servers()[i];
      EXPECT_GE(e.priority, 0);
      EXPECT_LE(e.priority, 99);
      if (i > 0) {
        EXPECT_GE(list->Servers()[i - 1].priority, e.priority);  // equal scores: by priority
      }
    }
  }
  EXPECT_EQ(orders[0], orders[1]);
}

// A list in use elsewhere is not re-ordered.
TEST(ServerListShuffle, AListHeldElsewhereStaysAsItIs) {
  Lock::RefPtr<ServerList> list(new ServerList);
  for (const char* url : {"http://a", "http://b", "http://c", "http://d", "http://e", "http://f"}) list->AddServer(url, "");
  Testing::SetPrioritySource([] { return int32_t(7); });
  ServerList::ShufflePriorities(list.get());
  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    Lock::ScopedLock hold(list->Mutex());
    held = true;
    for (int i = 0; i < 5000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  for (int i = 0; i < 5000 && !held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Testing::SetPrioritySource([] { return int32_t(50); });
  ServerList::ShufflePriorities(list.get());
  done = true;
  holder.join();
  Testing::SetPrioritySource(nullptr);
  Lock::ScopedLock hold(list->Mutex());
  for (const ServerEntry& e : list->Servers()) EXPECT_EQ(e.priority, 7);
}

// Priorities 99, 98, ...: with equal scores the list keeps the order the servers were added in.
int32_t countdown = 99;
int32_t Countdown() { return countdown--; }

class ServerListRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    countdown = 99;
    Testing::SetPrioritySource(Countdown);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    first.ServeBlob("/Data/x", std::string(32 << 20, '1'));
    second.ServeBlob("/Data/x", std::string("second server"));
  }
  void TearDown() override {
    Testing::SetPrioritySource(nullptr);
    first.ReleaseStalls();
  }
  // The servers without a trailing separator, as a manifest may give them.
  Lock::RefPtr<ServerList> List(const std::string& a, const std::string& b, const char* hostB = "") {
    Lock::RefPtr<ServerList> list(new ServerList);
    list->AddServer(a.c_str(), "");
    list->AddServer(b.c_str(), hostB);
    countdown = 99;
    return list;
  }
  ServerEntry Stats(ServerList* list, const std::string& url) {
    Lock::ScopedLock hold(list->Mutex());
    return *list->FindServer(url);
  }
  TestServer first, second;
};

// The first server does not answer in time: the second is asked, joined like the first, and the
// first's request, detached, never reaches the caller's callback.
TEST_F(ServerListRequest, AStalledServerIsPassedOverAfterTheTimeOut) {
  Fault stall;
  stall.stallBeforeAnswer = true;
  first.SetFault("/Data/x", stall);
  Lock::RefPtr<ServerList> list = List(first.Url(), second.Url(), "second.example");
  RecordingCallback callback;
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(DownloadURLFromServerList(list.get(), "Data/x", &callback, 200));
  ASSERT_TRUE(callback.WaitDone());
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(200));
  EXPECT_EQ(callback.status, 0);
  EXPECT_EQ(callback.data, "second server");
  ASSERT_EQ(second.Requests().size(), 1u);
  EXPECT_EQ(second.Requests()[0].target, "/Data/x");
  EXPECT_EQ(second.Requests()[0].Header("Host"), "second.example");
  EXPECT_EQ(Stats(list.get(), first.Url()).timeouts, 1);
  EXPECT_EQ(Stats(list.get(), second.Url()).timeouts, 0);
  EXPECT_EQ(Stats(list.get(), first.Url()).attempts, 1);
  EXPECT_EQ(Stats(list.get(), second.Url()).attempts, 1);

  // Released, the first server's answer is cancelled at its first block.
  first.ReleaseStalls();
  ASSERT_TRUE(first.WaitForBodies("/Data/x", 1));
  EXPECT_EQ(first.BodiesCut("/Data/x"), 1);
  EXPECT_LT(first.BytesSent("/Data/x"), 32 << 20);
  std::lock_guard<std::mutex> hold(callback.mutex);
  EXPECT_EQ(callback.data, "second server");
  EXPECT_EQ(callback.completions, 1);
}

// The time-out passes while the first server's answer is being forwarded: detaching waits for
// that forward, finds the answer, and the request stays with that server. No second server's
// bytes mix with the first's, and no event reaches the callback after it was let go.
TEST_F(ServerListRequest, DetachingWaitsForAForwardInFlight) {
  first.ServeBlob("/small", std::string("first server"));
  second.ServeBlob("/small", std::string("second server"));
  struct SlowStatus : RecordingCallback {
    void OnStatusCode(int32_t code) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // past the list's time-out
      RecordingCallback::OnStatusCode(code);
    }
  } callback;
  Lock::RefPtr<ServerList> list = List(first.Url(), second.Url());
  // A second for the first server's answer to begin, which a busy machine needs: the time-out
  // must pass during its forward, not before it.
  ASSERT_TRUE(DownloadURLFromServerList(list.get(), "/small", &callback, 1000));
  ASSERT_TRUE(callback.WaitDone());
  EXPECT_EQ(callback.status, 0);
  EXPECT_EQ(callback.data, "first server");
  EXPECT_EQ(callback.statusCodes, std::vector<int32_t>{200});
  EXPECT_EQ(second.Requests().size(), 0u);
  EXPECT_EQ(Stats(list.get(), first.Url()).timeouts, 0);
}

// An error answer ends the request: the other servers are not asked.
TEST_F(ServerListRequest, AnErrorAnswerEndsTheRequest) {
  Fault missing;
  missing.status = 404;
  first.SetFault("/Data/x", missing);
  Lock::RefPtr<ServerList> list = List(first.Url(), second.Url());
  RecordingCallback callback;
  ASSERT_TRUE(DownloadURLFromServerList(list.get(), "/Data/x", &callback, 10000));  // a busy machine answers late
  ASSERT_TRUE(callback.WaitDone());
  EXPECT_EQ(callback.status, kStatusNotFound);
  EXPECT_EQ(second.Requests().size(), 0u);
  EXPECT_EQ(Stats(list.get(), first.Url()).failures, 1);
}

// An answer counts for the server: its response time and speed are sampled.
TEST_F(ServerListRequest, ACompletedDownloadIsSampled) {
  Lock::RefPtr<ServerList> list = List(second.Url() + "/", first.Url());
  RecordingCallback callback;
  callback.synchronous = true;  // the wrapper is asynchronous, the list waits through the callback's Wait
  ASSERT_TRUE(DownloadURLFromServerList(list.get(), "Data/x", &callback, 10000));  // a busy machine answers late
  ASSERT_TRUE(callback.WaitDone());
  ServerEntry s = Stats(list.get(), second.Url() + "/");
  EXPECT_EQ(s.responseTime.Count(), 1);
  EXPECT_EQ(s.speed.Count(), 1);
  EXPECT_GT(s.speed.Mean(), 0);
  EXPECT_EQ(s.failures, 0);
  Lock::ScopedLock hold(list->Mutex());
  EXPECT_DOUBLE_EQ(list->BestSpeed(), s.speed.Mean());
}

// A refused server counts a failure; an absolute URL and an empty list bypass the list.
TEST_F(ServerListRequest, AbsoluteURLsAndEmptyListsGoStraightToTheServer) {
  RefusingPort refusing;
  Lock::RefPtr<ServerList> list = List(refusing.Url(), refusing.Url());
  for (std::string url : {second.Url("/Data/x"), "HTTP://" + second.Url("/Data/x").substr(7)}) {
    SCOPED_TRACE(url);
    RecordingCallback callback;
    ASSERT_TRUE(DownloadURLFromServerList(list.get(), url.c_str(), &callback, 1000));
    ASSERT_TRUE(callback.WaitDone());
    EXPECT_EQ(callback.data, "second server");
  }
  Lock::RefPtr<ServerList> empty(new ServerList);
  RecordingCallback callback;
  ASSERT_TRUE(DownloadURLFromServerList(empty.get(), second.Url("/Data/x").c_str(), &callback, 1000));
  ASSERT_TRUE(callback.WaitDone());
  EXPECT_EQ(callback.status, 0);
}

}  // namespace
}  // namespace Corvanta::URL
