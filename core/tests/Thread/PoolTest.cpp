/*
 * Runs tasks through pools with different limits and checks results, refusal, growth, held start,
 * destruction and the default pool. Tests that need busy workers submit a task that reports its
 * start, blocks on an event and counts itself once let go; the test waits on those counters before
 * it goes on. Handles from a successful Run are joined and released by the test, while detached
 * tasks have no handle and are waited for by Destroy or Shutdown.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Corvanta/Lock.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Thread {
namespace {

uintptr_t Triple(uintptr_t value) { return value * 3; }

// A task that blocks until its gate is signalled, then counts itself.
struct Gate {
  // One Signal lets one waiting task through, so two blocked tasks need two signals.
  Lock::Event open;
  std::atomic<int> started{0};
  std::atomic<int> done{0};
};

uintptr_t GatedTask(uintptr_t opaque) {
  auto* gate = reinterpret_cast<Gate*>(opaque);
  gate->started.fetch_add(1);
  EXPECT_TRUE(gate->open.Wait());
  gate->done.fetch_add(1);
  return 11;
}

// Gives up after 5000 sleeps of 1 ms. The last comparison is for equality, so a count that
// overshoots fails as well.
bool WaitForCount(std::atomic<int>& counter, int count) {
  for (int i = 0; i < 5000 && counter.load() < count; ++i) SleepMs(1);
  return counter.load() == count;
}

TEST(Pool, RunsTasksAndJoinReturnsTheirResults) {
  Pool* pool = nullptr;
  // The numbers are the initial workers and the maximum, where 0 means no maximum.
  ASSERT_TRUE(Pool::Create(&pool, 2, 0));
  for (uintptr_t i = 0; i < 20; ++i) {
    Handle* task = nullptr;
    ASSERT_TRUE(Pool::Run(pool, Triple, i, &task, 0, 0));
    EXPECT_TRUE(Join(task));
    EXPECT_FALSE(IsRunning(task));
    EXPECT_EQ(GetResult(task), i * 3);
    EXPECT_TRUE(Join(task));  // finished: at once
    Release(task);
  }
  EXPECT_TRUE(Pool::Destroy(pool));
}

TEST(Pool, JoinOfATaskWhoseWorkerMovedOnReturnsAtOnce) {
  Pool* pool = nullptr;
  ASSERT_TRUE(Pool::Create(&pool, 1, 1));
  Handle* first = nullptr;
  ASSERT_TRUE(Pool::Run(pool, Triple, 2, &first, 0, 0));
  ASSERT_TRUE(Join(first));
  Gate gate;
  Handle* second = nullptr;
  ASSERT_TRUE(Pool::Run(pool, GatedTask, reinterpret_cast<uintptr_t>(&gate), &second, 0, 0));
  // Without this wait the second task might not hold the worker yet, and the join below would
  // prove nothing.
  ASSERT_TRUE(WaitForCount(gate.started, 1));
  EXPECT_TRUE(Join(first));  // the single worker is busy with the second task
  EXPECT_EQ(GetResult(first), 6u);
  EXPECT_TRUE(IsRunning(second));
  gate.open.Signal();
  EXPECT_TRUE(Join(second));
  EXPECT_EQ(GetResult(second), 11u);
  Release(first);
  Release(second);
  Pool::Destroy(pool);
}

TEST(Pool, AtItsMaximumRunIsRefusedUntilAWorkerIsFree) {
  Pool* pool = nullptr;
  ASSERT_TRUE(Pool::Create(&pool, 2, 2));
  Gate gate;
  Handle* tasks[2];
  for (auto& task : tasks) ASSERT_TRUE(Pool::Run(pool, GatedTask, reinterpret_cast<uintptr_t>(&gate), &task, 0, 0));
  // Starts as a non-null value, so the nullptr check shows that a refused Run clears the handle.
  Handle* refused = reinterpret_cast<Handle*>(1);
  EXPECT_FALSE(Pool::Run(pool, Triple, 1, &refused, 0, 0));
  EXPECT_EQ(refused, nullptr);
  EXPECT_FALSE(Pool::RunDetached(pool, Triple, 1, 0, 0));

  gate.open.Signal();  // one of the two tasks ends
  // The task raises done before its handle reports the end, so the loop below also waits for one
  // handle to finish. Which of the two tasks the signal wakes is not fixed, hence the choice after
  // it.
  ASSERT_TRUE(WaitForCount(gate.done, 1));
  while (IsRunning(tasks[0]) && IsRunning(tasks[1])) SleepMs(1);
  Handle* finished = IsRunning(tasks[0]) ? tasks[1] : tasks[0];
  ASSERT_TRUE(Join(finished));
  // Joined: its worker is free again, so the next Run gets it without a retry.
  Handle* next = nullptr;
  ASSERT_TRUE(Pool::Run(pool, Triple, 5, &next, 0, 0));
  EXPECT_TRUE(Join(next));
  EXPECT_EQ(GetResult(next), 15u);
  Release(next);

  // Lets the other task go. The loop then joins both, and the one joined before returns at once.
  gate.open.Signal();
  for (auto& task : tasks) {
    EXPECT_TRUE(Join(task));
    Release(task);
  }
  Pool::Destroy(pool);
}

TEST(Pool, GrowsWithoutBoundAndWorksWithNoInitialWorkers) {
  Pool* pool = nullptr;
  ASSERT_TRUE(Pool::Create(&pool, 0, 0));
  Gate gate;
  constexpr int kTasks = 6;
  Handle* tasks[kTasks];
  for (auto& task : tasks) ASSERT_TRUE(Pool::Run(pool, GatedTask, reinterpret_cast<uintptr_t>(&gate), &task, 0, 1024 * 1024));
  EXPECT_TRUE(WaitForCount(gate.started, kTasks));  // all at once: one worker each
  for (int i = 0; i < kTasks; ++i) {  // one at a time: signals given together would coalesce
    gate.open.Signal();
    ASSERT_TRUE(WaitForCount(gate.done, i + 1));
  }
  for (auto& task : tasks) {
    EXPECT_TRUE(Join(task));
    Release(task);
  }
  EXPECT_EQ(gate.done.load(), kTasks);
  Pool::Destroy(pool);
}

TEST(Pool, DestroyWaitsForTheRunningTask) {
  Pool* pool = nullptr;
  ASSERT_TRUE(Pool::Create(&pool, 1, 1));
  // Static, so that a lambda without captures can reach it. It outlives a run of the test and is
  // therefore reset by hand.
  static std::atomic<int> finished;
  finished = 0;
  auto slow = [](uintptr_t) -> uintptr_t {
    SleepMs(60);
    finished.store(1);
    return 0;
  };
  ASSERT_TRUE(Pool::RunDetached(pool, slow, 0, 0, 0));
  // Destroy has to block for what is left of the 60 ms, or finished would still be 0 below.
  EXPECT_TRUE(Pool::Destroy(pool));
  EXPECT_EQ(finished.load(), 1);
}

TEST(Pool, HeldTaskRunsAfterResume) {
  Pool* pool = nullptr;
  ASSERT_TRUE(Pool::Create(&pool, 1, 0));
  Handle* task = nullptr;
  ASSERT_TRUE(Pool::Run(pool, Triple, 4, &task, kCreateHeld, 0));
  // Time for a task that wrongly ignored the hold to run; its result would then be 12 instead of
  // 0.
  SleepMs(10);
  EXPECT_TRUE(IsRunning(task));
  EXPECT_EQ(GetResult(task), 0u);
  EXPECT_TRUE(Resume(task));
  EXPECT_TRUE(Join(task));
  EXPECT_EQ(GetResult(task), 12u);
  Release(task);
  Pool::Destroy(pool);
}

uintptr_t CountTask(uintptr_t counter) {
  reinterpret_cast<std::atomic<int>*>(counter)->fetch_add(1);
  return 0;
}

uintptr_t SubmitToDefault(uintptr_t counter) {
  for (int i = 0; i < 20; ++i) {
    Handle* task = nullptr;
    // A null pool selects the default pool. Returning 0 on a refusal lets the test see it as this
    // thread's result.
    if (!Pool::Run(nullptr, CountTask, counter, &task, 0, 0)) return 0;
    Join(task);
    Release(task);
  }
  return 1;
}

TEST(Pool, DefaultPoolIsMadeOnceFromManyThreadsAndShutDown) {
  std::atomic<int> counter{0};
  constexpr int kThreads = 6;
  Handle* threads[kThreads];
  // Six threads compete for the first use of the default pool. With 20 tasks each, the counter
  // must reach 120.
  for (auto& t : threads) ASSERT_TRUE(Create(SubmitToDefault, reinterpret_cast<uintptr_t>(&counter), &t, "submit", 0, 0));
  for (auto& t : threads) {
    Join(t);
    EXPECT_EQ(GetResult(t), 1u);
    Release(t);
  }
  EXPECT_EQ(counter.load(), kThreads * 20);
  Shutdown();
  Shutdown();  // nothing left to destroy
  // A later use makes a new default pool.
  EXPECT_TRUE(Pool::RunDetached(nullptr, CountTask, reinterpret_cast<uintptr_t>(&counter), 0, 0));
  Shutdown();  // waits for that task
  EXPECT_EQ(counter.load(), kThreads * 20 + 1);
}

}  // namespace
}  // namespace Corvanta::Thread
