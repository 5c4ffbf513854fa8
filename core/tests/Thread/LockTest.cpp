/*
 * Checks the recursive mutex, the atomic helpers and the one-time call, partly on extra threads. A
 * thread receives the address of state on the test's stack as its integer argument, so the test
 * joins it before that state goes away.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Corvanta/Lock.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Lock {
namespace {

TEST(Mutex, EveryMutexIsRecursive) {
  pthread_mutex_t mutex;
  ASSERT_TRUE(MutexInitRecursive(&mutex));
  EXPECT_TRUE(MutexLock(&mutex));
  EXPECT_TRUE(MutexLock(&mutex));  // the same thread again: no deadlock
  EXPECT_TRUE(MutexUnlock(&mutex));
  EXPECT_TRUE(MutexUnlock(&mutex));
  EXPECT_TRUE(MutexDestroy(&mutex));

  Mutex owned;
  ScopedLock outer(owned);
  // The wrapper class gets the same check: without recursion this second lock would block on the
  // first.
  ScopedLock inner(owned);
}

TEST(Mutex, ExcludesOtherThreads) {
  Mutex mutex;
  mutex.Lock();
  // Asks from a second thread, since the owner's own trylock would succeed on a recursive mutex. A
  // plain lock would block here instead of reporting the refusal as 1.
  auto tryLock = [](uintptr_t m) -> uintptr_t {
    auto* native = reinterpret_cast<Mutex*>(m)->Native();
    if (pthread_mutex_trylock(native) != 0) return 1;
    pthread_mutex_unlock(native);
    return 0;
  };
  Thread::Handle* thread = nullptr;
  ASSERT_TRUE(Thread::Create(tryLock, reinterpret_cast<uintptr_t>(&mutex), &thread, "trylock", 0, 0));
  Thread::Join(thread);
  EXPECT_EQ(Thread::GetResult(thread), 1u);  // refused while held here
  Thread::Release(thread);
  mutex.Unlock();
}

TEST(Atomic, ReturnNewValuesAndCompareAndSwap) {
  int32_t value = 5;
  EXPECT_EQ(AtomicIncrement(&value), 6);
  EXPECT_EQ(AtomicDecrement(&value), 5);
  // The arguments are the expected value, the new value and the target. 4 does not match 5, so
  // nothing is written.
  EXPECT_FALSE(AtomicCompareAndSwap(4, 9, &value));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(AtomicCompareAndSwap(5, 9, &value));
  EXPECT_EQ(value, 9);
}

TEST(Atomic, ConcurrentIncrementsAreNotLost) {
  struct Shared {
    int32_t counter = 0;
  } shared;
  auto add = [](uintptr_t opaque) -> uintptr_t {
    auto* s = reinterpret_cast<Shared*>(opaque);
    for (int i = 0; i < 20000; ++i) {
      AtomicIncrement(&s->counter);
      // Odd rounds take their own increment back, so 20000 rounds add 10000 per thread and six
      // threads give 60000.
      if (i % 2) AtomicDecrement(&s->counter);
    }
    return 0;
  };
  Thread::Handle* threads[6];
  for (auto& t : threads) ASSERT_TRUE(Thread::Create(add, reinterpret_cast<uintptr_t>(&shared), &t, "add", 0, 0));
  for (auto& t : threads) {
    Thread::Join(t);
    Thread::Release(t);
  }
  EXPECT_EQ(__atomic_load_n(&shared.counter, __ATOMIC_SEQ_CST), 6 * 10000);
}

struct OnceTest {
  OnceState state;
  std::atomic<int> runs{0};
  std::atomic<int> finished{0};     // set by the function when it completes
  std::atomic<int> sawUnfinished{0};  // a caller that returned before completion
  std::atomic<int> go{0};
};

void SlowInit(uintptr_t opaque) {
  auto* t = reinterpret_cast<OnceTest*>(opaque);
  t->runs.fetch_add(1);
  Thread::SleepMs(30);
  // Set last, after the sleep, so a caller let through too early still reads 0.
  t->finished.store(1);
}

// Waits for go so that the callers reach CallOnce close together, likely while the first is still
// inside the 30 ms function.
uintptr_t CallIt(uintptr_t opaque) {
  auto* t = reinterpret_cast<OnceTest*>(opaque);
  while (!t->go.load()) Thread::SleepMs(0);
  CallOnce(&t->state, SlowInit, opaque);
  if (!t->finished.load()) t->sawUnfinished.fetch_add(1);
  return 0;
}

TEST(CallOnce, RunsOnceAndEveryCallerReturnsAfterCompletion) {
  OnceTest test;
  constexpr int kCallers = 16;
  Thread::Handle* threads[kCallers];
  for (auto& t : threads) ASSERT_TRUE(Thread::Create(CallIt, reinterpret_cast<uintptr_t>(&test), &t, "once", 0, 0));
  test.go.store(1);
  for (auto& t : threads) {
    Thread::Join(t);
    Thread::Release(t);
  }
  EXPECT_EQ(test.runs.load(), 1);
  EXPECT_EQ(test.sawUnfinished.load(), 0);
  // A call long after completion must not run the function again either.
  CallOnce(&test.state, SlowInit, reinterpret_cast<uintptr_t>(&test));
  EXPECT_EQ(test.runs.load(), 1);
}

}  // namespace
}  // namespace Corvanta::Lock
