#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "Corvanta/Lock.h"
#include "Corvanta/Thread.h"
#include "System/SystemTestSupport.h"
#include "Thread/Interrupt.h"
#include "Thread/ThreadRecord.h"

namespace Corvanta::Lock {
namespace {

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TEST(Event, WaitMsZeroAnswersWhetherASignalIsPending) {
  Event event;
  ASSERT_TRUE(event.Valid());
  EXPECT_FALSE(event.WaitMs(0));
  event.Signal();
  EXPECT_TRUE(event.WaitMs(0));
  EXPECT_FALSE(event.WaitMs(0));  // consumed: the event reset itself
}

TEST(Event, SignalsBeforeAWaitCoalesce) {
  Event event;
  event.Signal();
  event.Signal();
  EXPECT_TRUE(event.Wait());
  EXPECT_FALSE(event.WaitMs(0));
}

TEST(Event, WaitMsTimesOutAfterTheGivenTime) {
  Event event;
  int64_t start = NowMs();
  EXPECT_FALSE(event.WaitMs(40));
  EXPECT_GE(NowMs() - start, 40);
}

TEST(Event, IdentifiersAreDistinctAndNonZero) {
  Event a, b;
  EXPECT_NE(a.Identifier(), 0u);
  EXPECT_GT(b.Identifier(), a.Identifier());
}

TEST(Event, DestroyedEventFailsInsteadOfBlocking) {
  Event event;
  event.Destroy();
  EXPECT_FALSE(event.Valid());
  EXPECT_FALSE(event.Wait());
  EXPECT_FALSE(event.WaitMs(10));
  EXPECT_TRUE(event.Create());
  event.Signal();
  EXPECT_TRUE(event.WaitMs(0));
}

struct Waiters {
  Event event;
  std::atomic<int> woken{0};
  std::atomic<int> failed{0};
};

uintptr_t WaitOnce(uintptr_t opaque) {
  auto* w = reinterpret_cast<Waiters*>(opaque);
  if (w->event.Wait())
    w->woken.fetch_add(1);
  else
    w->failed.fetch_add(1);
  return 0;
}

uintptr_t WaitOnceTimed(uintptr_t opaque) {
  auto* w = reinterpret_cast<Waiters*>(opaque);
  if (w->event.WaitMs(20000))
    w->woken.fetch_add(1);
  else
    w->failed.fetch_add(1);
  return 0;
}

bool WaitForCount(std::atomic<int>& counter, int count) {
  for (int i = 0; i < 5000 && counter.load() < count; ++i) Thread::SleepMs(1);
  return counter.load() == count;
}

// With several waiters every signal wakes exactly one of them, for both kinds of wait.
TEST(Event, EachSignalWakesExactlyOneOfSeveralWaiters) {
  for (Thread::Entry body : {WaitOnce, WaitOnceTimed}) {
    Waiters waiters;
    constexpr int kWaiters = 4;
    Thread::Handle* threads[kWaiters];
    for (auto& thread : threads)
      ASSERT_TRUE(Thread::Create(body, reinterpret_cast<uintptr_t>(&waiters), &thread, "waiter", 0, 0));
    Thread::SleepMs(20);  // let them block
    for (int signal = 1; signal <= kWaiters; ++signal) {
      waiters.event.Signal();
      ASSERT_TRUE(WaitForCount(waiters.woken, signal));
      Thread::SleepMs(15);
      EXPECT_EQ(waiters.woken.load(), signal);  // no second waiter took the same signal
    }
    for (auto& thread : threads) {
      Thread::Join(thread);
      Thread::Release(thread);
    }
    EXPECT_EQ(waiters.failed.load(), 0);
  }
}

TEST(Event, InterruptedWaitsKeepWaiting) {
  ::Corvanta::Test::InstallInterruptHandler();
  for (Thread::Entry body : {WaitOnce, WaitOnceTimed}) {
    Waiters waiters;
    Thread::Handle* thread = nullptr;
    ASSERT_TRUE(Thread::Create(body, reinterpret_cast<uintptr_t>(&waiters), &thread, "interrupted", 0, 0));
    Thread::SleepMs(10);
    for (int i = 0; i < 3; ++i) {
      ::Corvanta::Test::Interrupt(thread->native);
      Thread::SleepMs(5);
    }
    EXPECT_EQ(waiters.woken.load() + waiters.failed.load(), 0);
    waiters.event.Signal();
    Thread::Join(thread);
    Thread::Release(thread);
    EXPECT_EQ(waiters.woken.load(), 1);
  }
}

// A waiter may free its event as soon as it has the signal: the signal touches nothing of the
// event after it has let the waiter go (the sanitizer builds see any later touch).
TEST(Event, AWaiterMayFreeItsEventOnceSignalled) {
  for (int round = 0; round < 2000; ++round) {
    auto* event = new Event;
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
      waiting.store(true);
      EXPECT_TRUE(event->Wait());
      delete event;
    });
    while (!waiting.load()) std::this_thread::yield();
    if (round % 2) std::this_thread::yield();  // now and then the waiter is asleep by the signal
    event->Signal();
    waiter.join();
  }
}

// An event takes no file descriptor: with none left to the process, events are still made, and
// signals and waits of both kinds still work (in a child, so nothing else of the process suffers).
TEST(Event, WorksWithNoFileDescriptorLeft) {
  auto child = SystemTest::RunInChild([] {
    alarm(10);  // a wait that never returned would fail the test instead of hanging it
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 0;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
    Event event;
    if (!event.Valid()) _exit(4);
    event.Signal();
    if (!event.Wait()) _exit(5);
    if (event.WaitMs(20)) _exit(6);  // consumed
    event.Signal();
    _exit(event.WaitMs(60000) ? 0 : 7);
  });
  EXPECT_TRUE(child.Exited(0)) << child.status;
}

// Destroying an event wakes its waiters with false rather than leaving them asleep for good.
TEST(Event, DestroyWakesItsWaitersWithFalse) {
  for (Thread::Entry body : {WaitOnce, WaitOnceTimed}) {
    Waiters waiters;
    Thread::Handle* thread = nullptr;
    ASSERT_TRUE(Thread::Create(body, reinterpret_cast<uintptr_t>(&waiters), &thread, "destroyed", 0, 0));
    Thread::SleepMs(20);  // let it block (a wait that starts after the destroy fails as well)
    waiters.event.Destroy();
    Thread::Join(thread);
    Thread::Release(thread);
    EXPECT_EQ(waiters.failed.load(), 1);
    EXPECT_EQ(waiters.woken.load(), 0);
  }
}

}  // namespace
}  // namespace Corvanta::Lock
