// One worker thread of a pool and its handshake events.
#pragma once
#include <atomic>

#include "Corvanta/Lock.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Thread {

struct Pool::Worker {
  Handle* own = nullptr;  // the worker thread's record
  Pool* pool = nullptr;
  Lock::Event wake;  // work handed over, or stop (task entry null)
  Lock::Event idle;  // the worker waits for work
  // Read by joiners while the worker runs, hence atomic; entry and argument travel with the
  // wake signal only.
  std::atomic<Handle*> task{nullptr};
  Entry entry = nullptr;
  uintptr_t argument = 0;
};

}  // namespace Corvanta::Thread
