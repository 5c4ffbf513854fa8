/*
 * Checks how calls are handed to the bridge's main thread, which in these tests is the thread that
 * runs the test. Workers post calls, and the test thread runs them through Pump, RunUntil or Stop.
 * The probe records how often and on which thread a call ran. Values shared without an atomic are
 * read only after the worker is joined or the waiting call has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Corvanta/Frontend/Headless/HeadlessBridge.h"

namespace {

using Corvanta::Frontend::HeadlessBridge;

HeadlessBridge::Options Quiet() {
  HeadlessBridge::Options options;
  options.out = tmpfile();
  options.terminal = false;
  return options;
}

struct Probe {
  std::thread::id ranOn;
  std::atomic<int> runs{0};
};

// The thread is stored before the count goes up, so whoever sees the new count also sees the
// thread that belongs to it.
void Note(void* argument) {
  auto* probe = static_cast<Probe*>(argument);
  probe->ranOn = std::this_thread::get_id();
  probe->runs.fetch_add(1);
}

// Queuing this call would block for ever, since the thread that waits is the one that has to pump.
TEST(HeadlessMainThread, AWaitingCallOnTheMainThreadRunsInsideTheCall) {
  HeadlessBridge bridge(Quiet());
  Probe probe;
  bridge.RunOnMainThread(Note, &probe, true);
  EXPECT_EQ(probe.runs.load(), 1);
  EXPECT_EQ(probe.ranOn, std::this_thread::get_id());
  EXPECT_EQ(bridge.Pump(), 0u);  // nothing was left queued
}

TEST(HeadlessMainThread, AWaitingCallFromAWorkerRunsOnTheMainThreadAndReleasesTheWorkerAfterwards) {
  HeadlessBridge bridge(Quiet());
  Probe probe;
  std::atomic<bool> returned{false};
  // Starts at -1, so a worker that never got past its call cannot look like one that saw 0 runs.
  int runsSeenByWorker = -1;
  std::thread worker([&] {
    bridge.RunOnMainThread(Note, &probe, true);
    // Read right after the call returns: a 1 proves that the worker was released after the run,
    // not before it.
    runsSeenByWorker = probe.runs.load();
    returned = true;
  });
  // Unpumped, the call stays queued and the worker waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(probe.runs.load(), 0);
  EXPECT_TRUE(bridge.RunUntil([&] { return returned.load(); }, 10000));
  worker.join();
  EXPECT_EQ(runsSeenByWorker, 1);
  EXPECT_EQ(probe.ranOn, std::this_thread::get_id());
}

// The callback is a plain function whose one argument carries the number itself, so the list is
// reached through this global.
std::vector<int>* order;
void Append(void* argument) { order->push_back(int(reinterpret_cast<intptr_t>(argument))); }

TEST(HeadlessMainThread, PostsWithoutWaitingRunLaterInTheOrderPosted) {
  HeadlessBridge bridge(Quiet());
  std::vector<int> seen;
  order = &seen;
  for (intptr_t i = 1; i <= 3; ++i) bridge.RunOnMainThread(Append, reinterpret_cast<void*>(i), false);
  std::thread worker([&] { bridge.RunOnMainThread(Append, reinterpret_cast<void*>(4), false); });
  // Joining before the pump makes sure that 4 is queued, and queued last.
  worker.join();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(bridge.Pump(), 4u);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

// Stop runs the queued call on the thread that calls it. After that nobody pumps, so a late call
// runs on its poster's thread.
TEST(HeadlessMainThread, StopRunsWhatIsPostedAndLaterPostsRunWhereTheyArePosted) {
  HeadlessBridge bridge(Quiet());
  Probe first, late;
  std::thread poster([&] { bridge.RunOnMainThread(Note, &first, false); });
  poster.join();
  bridge.Stop();
  EXPECT_EQ(first.runs.load(), 1);
  EXPECT_EQ(first.ranOn, std::this_thread::get_id());
  std::thread::id worker;
  std::thread waiter([&] {
    worker = std::this_thread::get_id();
    bridge.RunOnMainThread(Note, &late, true);  // would wait for ever if it were queued
  });
  waiter.join();
  EXPECT_EQ(late.runs.load(), 1);
  EXPECT_EQ(late.ranOn, worker);
}

TEST(HeadlessMainThread, AQuitRunsTheQuitSequenceOnceAndEndsTheLoop) {
  HeadlessBridge bridge(Quiet());
  int sequences = 0;
  bridge.SetQuitSequence([&] { ++sequences; });
  std::thread worker([&] {
    struct Quit {
      static void Run(void* bridge) { static_cast<HeadlessBridge*>(bridge)->RequestQuit(); }
    };
    bridge.RunOnMainThread(Quit::Run, &bridge, false);
  });
  // The condition is never true, so a true result can come only from the quit.
  EXPECT_TRUE(bridge.RunUntil([] { return false; }, 10000));
  worker.join();
  EXPECT_TRUE(bridge.QuitRequested());
  // A second request must not run the sequence again.
  bridge.RequestQuit();
  EXPECT_EQ(sequences, 1);
}

// False tells a timeout from a condition that was met or a quit.
TEST(HeadlessMainThread, RunUntilGivesUpAfterItsTime) {
  HeadlessBridge bridge(Quiet());
  EXPECT_FALSE(bridge.RunUntil([] { return false; }, 30));
}

}  // namespace
