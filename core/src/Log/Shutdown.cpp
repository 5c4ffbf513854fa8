// Module shutdown and the test reset.
#include "Corvanta/Lock.h"
#include "Corvanta/Test/LogTesting.h"
#include "Log/LogState.h"

namespace Corvanta::Log {

void Shutdown() {
  State& state = GetState();
  int32_t previous;
  Thread::Handle* flushThread;
  {
    Lock::ScopedNativeLock hold(&state.mutex);
    // The exchange gives kRunning to one caller; a second call reads kShutDown and returns before
    // the join and the closing.
    previous = state.state.exchange(kShutDown, std::memory_order_acq_rel);
    flushThread = state.flushThread;
    // Taken out under the mutex, so no later call finds the handle and joins or releases it twice.
    state.flushThread = nullptr;
  }
  if (previous != kRunning) return;
  // The thread takes the mutex for its checks, so it is joined with the mutex free.
  if (flushThread) {
    Thread::Join(flushThread);
    Thread::Release(flushThread);
  }
  Lock::ScopedNativeLock hold(&state.mutex);
  CloseStale(state, true);  // closing flushes what stdio still buffers
  state.flushThreadStarted = 0;
  state.types.clear();
}

void Testing::Reset() {
  // Runs before the lock below because Shutdown takes the same mutex. It returns early when
  // logging was not running, so the slots and types are cleared here in every case.
  Shutdown();
  State& state = GetState();
  Lock::ScopedNativeLock hold(&state.mutex);
  for (Slot& slot : state.slots) {
    // Comes before the assignment, which overwrites slot.file and would lose a file still open.
    CloseSlot(slot);
    slot = Slot();
  }
  state.types.clear();
  state.startTime = 0;
  // Replaces the kShutDown that Shutdown left behind.
  state.state.store(kNotStarted, std::memory_order_release);
}

int Testing::OpenFileCount() {
  State& state = GetState();
  Lock::ScopedNativeLock hold(&state.mutex);
  int count = 0;
  for (const Slot& slot : state.slots) count += slot.file != nullptr;
  return count;
}

std::string Testing::SlotPath(const char* fileName) {
  State& state = GetState();
  Lock::ScopedNativeLock hold(&state.mutex);
  for (const Slot& slot : state.slots)
    if (slot.used && slot.name == fileName) return slot.path;
  return "";
}

bool Testing::SlotOpen(const char* fileName) {
  State& state = GetState();
  Lock::ScopedNativeLock hold(&state.mutex);
  for (const Slot& slot : state.slots)
    if (slot.used && slot.name == fileName) return slot.file != nullptr;
  return false;
}

void Testing::CloseStaleNow() {
  // A refused lock returns without UnlockModule, so only a lock really taken is given back.
  if (!LockModule(0)) return;
  CloseStale(GetState(), false);
  UnlockModule();
}

}  // namespace Corvanta::Log
