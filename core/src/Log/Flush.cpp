// The flush thread: closing files that stayed open or idle too long gets their text to disk
// without an explicit flush.
#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"
#include "Log/LogFiles.h"
#include "Log/LogState.h"

namespace Corvanta::Log {

void CloseSlot(Slot& slot) {
  if (!slot.file) return;
  // A log has no caller to hand an error to; the standard error stream is its witness.
  if (std::fclose(slot.file) != 0)
    std::fprintf(stderr, "Corvanta::Log: writing %s failed: %s\n", slot.path.c_str(), std::strerror(errno));
  slot.file = nullptr;
}

void CloseStale(State& state, bool force) {
  uint64_t now = Time::GetElapsedMs();
  for (Slot& slot : state.slots) {
    if (!slot.file) continue;
    if (force || now - slot.opened > SettingOf(state, slot.type, &Descriptor::maxOpenMs) ||
        now - slot.written > SettingOf(state, slot.type, &Descriptor::maxIdleMs))
      CloseSlot(slot);
  }
}

uintptr_t FlushThreadMain(uintptr_t) {
  State& state = GetState();
  uint64_t last = Time::GetElapsedMs();
  while (state.state.load(std::memory_order_acquire) == kRunning) {
    Thread::SleepMs(100);
    uint64_t now = Time::GetElapsedMs();
    if (now - last < 5001) continue;
    last = now;
    if (LockModule(0)) {
      CloseStale(state, false);
      UnlockModule();
    }
  }
  return 0;
}

bool Internal::FlushOpenFiles(uint32_t lockWaitMs) {
  State& state = GetState();
  if (state.state.load(std::memory_order_acquire) != kRunning) return true;
  timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);  // the clock of pthread_mutex_timedlock
  deadline.tv_sec += time_t(lockWaitMs / 1000);
  deadline.tv_nsec += long(lockWaitMs % 1000) * 1000000;
  if (deadline.tv_nsec >= 1000000000) {
    ++deadline.tv_sec;
    deadline.tv_nsec -= 1000000000;
  }
  if (pthread_mutex_timedlock(&state.mutex, &deadline) != 0) return false;
  bool flushed = true;
  if (state.state.load(std::memory_order_acquire) == kRunning)
    for (Slot& slot : state.slots)
      if (slot.file && std::fflush(slot.file) != 0) flushed = false;
  pthread_mutex_unlock(&state.mutex);
  return flushed;
}

}  // namespace Corvanta::Log
