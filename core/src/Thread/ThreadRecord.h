// The reference-counted thread record, allocated as one block with its name behind it.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "Corvanta/Thread.h"

namespace Corvanta::Thread {

constexpr int32_t kStateHeld = 0;
constexpr int32_t kStateRunning = 1;
constexpr int32_t kStateFinished = -1;

struct Handle {
  pthread_t native{};
  bool hasNative = false;  // false for a pool task
  // 0 never joined, 1 a join is under way, 2 joined: a joined thread must never be detached.
  std::atomic<uint8_t> joinState{0};
  uintptr_t argument = 0;
  Entry entry = nullptr;
  std::atomic<int32_t> state{kStateHeld};
  std::atomic<int32_t> references{2};
  uintptr_t result = 0;  // written before the state turns finished
  Pool::Worker* worker = nullptr;

  const char* Name() const { return reinterpret_cast<const char*>(this + 1); }
};

namespace Internal {
// A record with reference count 2 and state held; null when memory is exhausted.
Handle* NewRecord(Entry entry, uintptr_t argument, const char* name);
void FreeRecord(Handle* record);
// Stores the result, marks the record finished and wakes its joiners.
void Finish(Handle* record, uintptr_t result);
// Lets a pool worker start the task that was handed to it held.
void WakeWorker(Pool::Worker* worker);
}  // namespace Internal

}  // namespace Corvanta::Thread
