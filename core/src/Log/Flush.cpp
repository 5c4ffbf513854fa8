// The flush thread: closing files that stayed open or idle too long gets their text to disk
// without an explicit flush.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"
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
    if (Lock(0)) {
      CloseStale(state, false);
      Unlock();
    }
  }
  return 0;
}

}  // namespace Corvanta::Log
