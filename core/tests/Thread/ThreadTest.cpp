/*
 * Follows thread records from creation to the last release: entry, name, result, stack size, held
 * start, joining, freeing and detaching. The creator and the thread each hold a reference, and the
 * record goes with the last one, so the tests steer that order with events and polling. An
 * allocation observer and a replacement detacher count what a handle cannot show. Both are
 * installed globally and must be reset to null before the test's own objects go away.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Corvanta/Lock.h"
#include "Corvanta/Memory.h"
#include "Corvanta/Test/MemoryTesting.h"
#include "Corvanta/Test/ThreadTesting.h"
#include "Corvanta/Thread.h"
#include "Thread/ThreadRecord.h"

namespace Corvanta::Thread {
namespace {

uintptr_t Double(uintptr_t value) { return value * 2; }

// Returns 7 after a successful wait and 0 after a failed one, so a result of 7 proves that the
// event really arrived.
uintptr_t WaitForEvent(uintptr_t event) {
  return reinterpret_cast<Lock::Event*>(event)->Wait() ? 7 : 0;
}

TEST(ThreadCreate, RunsEntryKeepsNameAndResult) {
  Handle* record = nullptr;
  ASSERT_TRUE(Create(Double, 21, &record, "worker one", 0, 0));
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(GetName(record), "worker one");
  EXPECT_TRUE(Join(record));
  EXPECT_FALSE(IsRunning(record));
  EXPECT_EQ(GetResult(record), 42u);
  EXPECT_TRUE(Join(record));  // a finished record joins again at once
  Release(record);

  ASSERT_TRUE(Create(Double, 1, &record, nullptr, 0, 0));
  // A null name reads back as an empty string, not as null.
  EXPECT_STREQ(GetName(record), "");
  Join(record);
  Release(record);
}

TEST(ThreadCreate, JoinAndIsRunningOfNull) {
  EXPECT_TRUE(Join(nullptr));
  EXPECT_FALSE(IsRunning(nullptr));
  EXPECT_TRUE(Release(nullptr));
}

// Runs on the thread under test and returns the stack size the system reports for it, or 0 if the
// query fails.
uintptr_t StackSize(uintptr_t) {
  pthread_attr_t attributes;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  return size;
}

TEST(ThreadCreate, StackSizeOnlyWhenPositive) {
  const int64_t requested = 3 * 1024 * 1024 + 4096 * 3;
  // For 0 and -5 the request is ignored, so these rounds only check that the thread ran and has a
  // stack. The last round asks for 3158016 bytes.
  for (int64_t size : {int64_t(0), int64_t(-5), requested}) {
    Handle* record = nullptr;
    ASSERT_TRUE(Create(StackSize, 0, &record, "stack", 0, size)) << size;
    ASSERT_TRUE(Join(record));
    EXPECT_GT(GetResult(record), 0u) << size;
    if (size > 0) {
      // At least, not exactly, because the system may give more than was asked for.
      EXPECT_GE(GetResult(record), uint64_t(requested));
    }
    Release(record);
  }
}

// Counts allocations and frees of thread records (recognised by their size, made unique by a long
// name) so that a record freed never or twice shows.
struct RecordWatch : Memory::Testing::AllocationObserver {
  explicit RecordWatch(size_t nameLength) : name(nameLength, 'r') {}
  void OnAlloc(void* block, size_t size) override {
    // A name of 3000 characters puts a record between 3000 and 3256 bytes; blocks outside that
    // range are ignored.
    if (size < name.size() || size > name.size() + 256) return;
    // The creator and the ending threads can both get here, so the set and the counters share one
    // lock.
    std::lock_guard<std::mutex> hold(lock);
    live.insert(block);
    ++allocs;
  }
  void OnFree(void* block) override {
    std::lock_guard<std::mutex> hold(lock);
    // Counts only blocks noted in OnAlloc. Erasing the address lets it count anew if a later
    // record is placed there.
    if (live.erase(block)) ++frees;
  }
  int Frees() {
    std::lock_guard<std::mutex> hold(lock);
    return frees;
  }
  // Polls because an ending thread frees its record in its own time, with nothing for the test to
  // join after Release.
  bool WaitFrees(int count) {
    for (int i = 0; i < 5000 && Frees() < count; ++i) SleepMs(1);
    return Frees() == count;
  }
  std::string name;
  std::mutex lock;
  std::set<void*> live;
  int allocs = 0, frees = 0;
};

TEST(ThreadRelease, RecordFreedOnceWhicheverReleasesLast) {
  RecordWatch watch(3000);
  Memory::Testing::SetObserver(&watch);

  // The creator releases first; the thread frees the record when it ends (and detaches itself).
  Lock::Event go;
  Handle* record = nullptr;
  ASSERT_TRUE(Create(WaitForEvent, reinterpret_cast<uintptr_t>(&go), &record, watch.name.c_str(), 0, 0));
  // The handle must not be used after this: only the thread's reference keeps the record, and that
  // goes soon after the signal. Until then the thread is blocked, so no free may be counted.
  Release(record);
  EXPECT_EQ(watch.Frees(), 0);
  go.Signal();
  EXPECT_TRUE(watch.WaitFrees(1));

  // The thread ends first; the creator's Release after Join frees it (and does not detach the
  // joined thread).
  ASSERT_TRUE(Create(Double, 3, &record, watch.name.c_str(), 0, 0));
  EXPECT_TRUE(Join(record));
  // Still 1, from the first case: the thread has dropped its reference, but the creator's keeps
  // the record readable.
  EXPECT_EQ(watch.Frees(), 1);
  Release(record);
  EXPECT_EQ(watch.Frees(), 2);

  // Never joined, ended before the creator's Release: detached and freed once.
  ASSERT_TRUE(Create(Double, 3, &record, watch.name.c_str(), 0, 0));
  while (IsRunning(record)) SleepMs(1);
  Release(record);
  EXPECT_TRUE(watch.WaitFrees(3));

  // No out handle: nobody keeps the creator's reference.
  ASSERT_TRUE(Create(Double, 3, nullptr, watch.name.c_str(), 0, 0));
  EXPECT_TRUE(watch.WaitFrees(4));

  Memory::Testing::SetObserver(nullptr);
  EXPECT_EQ(watch.allocs, 4);
}

// Counts how often Release lets the watched native thread go. The real detach is done only for a
// thread that was not joined: detaching a joined one would act on a reclaimed thread.
struct DetachWatch {
  // Static, because the detacher is a plain function that receives only the native thread and has
  // no place for a context pointer.
  static inline std::mutex lock;
  static inline pthread_t watched{};
  static inline bool joined = false;
  static inline int detaches = 0;

  static int Detach(pthread_t thread) {
    std::lock_guard<std::mutex> hold(lock);
    // Threads other than the watched one are passed on uncounted, so they still get their real
    // detach.
    if (!pthread_equal(thread, watched)) return pthread_detach(thread);
    ++detaches;
    return joined ? 0 : pthread_detach(thread);
  }
  static void Watch(pthread_t thread, bool willJoin) {
    std::lock_guard<std::mutex> hold(lock);
    watched = thread;
    joined = willJoin;
    detaches = 0;
  }
  static int Count() {
    std::lock_guard<std::mutex> hold(lock);
    return detaches;
  }
};

TEST(ThreadRelease, AJoinedThreadIsNeverDetached) {
  Testing::SetDetacher(DetachWatch::Detach);
  for (bool endedFirst : {true, false}) {
    SCOPED_TRACE(endedFirst ? "ended before the join" : "running at the join");
    Lock::Event go;
    Handle* record = nullptr;
    ASSERT_TRUE(Create(WaitForEvent, reinterpret_cast<uintptr_t>(&go), &record, "joined", 0, 0));
    // Set while the thread still waits for go, so no detach can slip past before the watch is in
    // place.
    DetachWatch::Watch(record->native, true);
    std::thread opener;
    if (endedFirst) {
      go.Signal();
      while (IsRunning(record)) SleepMs(1);
    } else {
      // Another thread has to give the signal, since this one is meant to be blocked in Join by
      // then.
      opener = std::thread([&go] {
        SleepMs(20);
        go.Signal();
      });
    }
    EXPECT_TRUE(Join(record));
    // The opener refers to go, which ends with this round. A std::thread destroyed while still
    // joinable would also terminate the process.
    if (opener.joinable()) opener.join();
    EXPECT_EQ(GetResult(record), 7u);
    Release(record);
    EXPECT_EQ(DetachWatch::Count(), 0);
  }

  // Not joined: detached exactly once, by whichever Release comes last.
  Lock::Event go;
  Handle* record = nullptr;
  ASSERT_TRUE(Create(WaitForEvent, reinterpret_cast<uintptr_t>(&go), &record, "let go", 0, 0));
  DetachWatch::Watch(record->native, false);
  // The thread still waits for go, so here its own release is the last one and has to do the
  // detach.
  Release(record);
  go.Signal();
  for (int i = 0; i < 5000 && DetachWatch::Count() == 0; ++i) SleepMs(1);
  // Leaves time for a wrong second detach to show before the count is compared with 1.
  SleepMs(10);
  EXPECT_EQ(DetachWatch::Count(), 1);
  Testing::SetDetacher(nullptr);
}

TEST(ThreadCreate, HeldThreadRunsOnlyAfterResume) {
  std::atomic<int> ran{0};
  auto mark = [](uintptr_t counter) -> uintptr_t {
    reinterpret_cast<std::atomic<int>*>(counter)->fetch_add(1);
    return 5;
  };
  Handle* record = nullptr;
  ASSERT_TRUE(Create(mark, reinterpret_cast<uintptr_t>(&ran), &record, "held", kCreateHeld, 0));
  // Time for a thread that ignored the hold to raise the counter.
  SleepMs(20);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_TRUE(IsRunning(record));  // held counts as running
  EXPECT_TRUE(Resume(record));
  EXPECT_TRUE(Join(record));
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(GetResult(record), 5u);
  // The thread has already been resumed and has ended, so there is nothing to resume and the call
  // reports false.
  EXPECT_FALSE(Resume(record));
  Release(record);
}

TEST(ThreadCreate, ConcurrentJoinersBothSeeTheEnd) {
  Lock::Event go;
  Handle* record = nullptr;
  ASSERT_TRUE(Create(WaitForEvent, reinterpret_cast<uintptr_t>(&go), &record, "joined twice", 0, 0));
  struct Joiner {
    Handle* record;
    std::atomic<int> done{0};
  } joiner{record};
  auto join = [](uintptr_t opaque) -> uintptr_t {
    auto* j = reinterpret_cast<Joiner*>(opaque);
    bool ok = Join(j->record);
    j->done.fetch_add(1);
    return ok;
  };
  Handle* a = nullptr;
  Handle* b = nullptr;
  ASSERT_TRUE(Create(join, reinterpret_cast<uintptr_t>(&joiner), &a, "a", 0, 0));
  ASSERT_TRUE(Create(join, reinterpret_cast<uintptr_t>(&joiner), &b, "b", 0, 0));
  // Time for both joiners to block; the thread they join still waits for go, so neither may be
  // done.
  SleepMs(10);
  EXPECT_EQ(joiner.done.load(), 0);
  go.Signal();
  Join(a);
  Join(b);
  // Each joiner passes on what Join returned, so two results of 1 show that neither was refused
  // for coming second.
  EXPECT_EQ(GetResult(a), 1u);
  EXPECT_EQ(GetResult(b), 1u);
  EXPECT_EQ(GetResult(record), 7u);
  Release(a);
  Release(b);
  Release(record);
}

}  // namespace
}  // namespace Corvanta::Thread
