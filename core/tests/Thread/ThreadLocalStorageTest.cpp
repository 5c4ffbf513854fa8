#include <gtest/gtest.h>

#include <atomic>

#include "Corvanta/Thread.h"
#include "Corvanta/ThreadLocalStorage.h"

namespace Corvanta::ThreadLocalStorage {
namespace {

// Values are counters of the test; creating one counts, destroying it counts.
struct Tally {
  std::atomic<int> created{0};
  std::atomic<int> destroyed{0};
};
Tally tally;
Slot slot;

struct Value {
  int owner;
};

void* MakeValue(uintptr_t owner) {
  tally.created.fetch_add(1);
  return new Value{int(owner)};
}

void DestroyValue(void* value) {
  tally.destroyed.fetch_add(1);
  delete static_cast<Value*>(value);
}

Value* Mine(uintptr_t owner) { return static_cast<Value*>(Get(&slot, MakeValue, owner, DestroyValue)); }

uintptr_t UseAndExit(uintptr_t owner) {
  Value* first = Mine(owner);
  Value* again = Mine(owner + 100);
  return first && first == again && first->owner == int(owner);
}

uintptr_t RunDestructorsThenExit(uintptr_t owner) {
  Mine(owner);
  RunDestructors();
  return 0;  // the key's destructor at exit finds no value: no second run
}

Thread::Handle* Start(Thread::Entry body, uintptr_t owner) {
  Thread::Handle* thread = nullptr;
  EXPECT_TRUE(Thread::Create(body, owner, &thread, "tls", 0, 0));
  return thread;
}

uintptr_t Finish(Thread::Handle* thread) {
  Thread::Join(thread);
  uintptr_t result = Thread::GetResult(thread);
  Thread::Release(thread);
  return result;
}

TEST(ThreadLocalStorage, OneValuePerThreadDestroyedAtThreadExit) {
  int created = tally.created, destroyed = tally.destroyed;
  Thread::Handle* a = Start(UseAndExit, 1);
  Thread::Handle* b = Start(UseAndExit, 2);
  EXPECT_EQ(Finish(a), 1u);  // the same value on every Get of a thread, made by the creator once
  EXPECT_EQ(Finish(b), 1u);
  EXPECT_EQ(tally.created - created, 2);
  EXPECT_EQ(tally.destroyed - destroyed, 2);  // the key's destructor ran before the join returned
}

TEST(ThreadLocalStorage, RunDestructorsDestroysOnceAndClearsTheValue) {
  int created = tally.created, destroyed = tally.destroyed;
  EXPECT_EQ(Finish(Start(RunDestructorsThenExit, 3)), 0u);
  EXPECT_EQ(tally.created - created, 1);
  EXPECT_EQ(tally.destroyed - destroyed, 1);

  // On this thread: after RunDestructors the next Get makes a fresh value.
  Value* before = Mine(4);
  ASSERT_NE(before, nullptr);
  RunDestructors();
  EXPECT_EQ(tally.destroyed - destroyed, 2);
  EXPECT_EQ(Get(&slot, nullptr, 0, DestroyValue), nullptr);
  Value* after = Mine(5);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->owner, 5);
  Shutdown();  // the module's hook is RunDestructors
  EXPECT_EQ(tally.destroyed - destroyed, 3);
}

Slot plain;
int stored = 9;

void* Stored(uintptr_t) { return &stored; }

// On a thread of its own, so that the value starts absent on every run.
uintptr_t NoCreatorBody(uintptr_t) {
  bool ok = Get(&plain, nullptr, 0, nullptr) == nullptr && plain.created.load();
  ok = ok && Get(&plain, Stored, 0, nullptr) == &stored;
  ok = ok && Get(&plain, nullptr, 0, nullptr) == &stored;
  RunDestructors();  // no destructor: the value stays
  return ok && Get(&plain, nullptr, 0, nullptr) == &stored;
}

TEST(ThreadLocalStorage, NoCreatorGivesNullUntilAValueExists) { EXPECT_EQ(Finish(Start(NoCreatorBody, 0)), 1u); }

}  // namespace
}  // namespace Corvanta::ThreadLocalStorage
