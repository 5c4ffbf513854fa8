/*
 * Reads a record without blocking; the acquire loads make the result visible once the finished
 * state is seen.
 */
#include "Corvanta/Thread.h"
#include "Thread/ThreadRecord.h"

namespace Corvanta::Thread {

// A held record counts as running too.
bool IsRunning(Handle* record) {
  return record && record->state.load(std::memory_order_acquire) != kStateFinished;
}

uintptr_t GetResult(Handle* record) {
  if (!record || record->state.load(std::memory_order_acquire) != kStateFinished) return 0;
  return record->result;
}

const char* GetName(Handle* record) { return record ? record->Name() : ""; }

}  // namespace Corvanta::Thread
