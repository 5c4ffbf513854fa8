#include "Corvanta/Thread.h"
#include "Thread/ThreadRecord.h"

namespace Corvanta::Thread {
namespace {
void WaitFinished(Handle* record) {
  int32_t state;
  while ((state = record->state.load(std::memory_order_acquire)) != kStateFinished)
    record->state.wait(state, std::memory_order_acquire);
}
}  // namespace

bool Join(Handle* record) {
  if (!record) return true;

  // A pool task: wait for the record itself rather than for the worker's idle event, so that the
  // joiner takes no part in the pool's idle/wake handshake and is not held up by the worker's
  // next task.
  if (!record->hasNative) {
    WaitFinished(record);
    return true;
  }

  // A native thread is joined also when its entry has returned already: the join reclaims it, so
  // that the Release after it never detaches a joined thread. Exactly one caller joins; a
  // concurrent second one waits for that join, a later one sees it done.
  uint8_t expected = 0;
  if (record->joinState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    bool joined = pthread_join(record->native, nullptr) == 0;
    record->joinState.store(joined ? 2 : 0, std::memory_order_release);
    record->joinState.notify_all();
    return joined;
  }
  uint8_t seen;
  while ((seen = record->joinState.load(std::memory_order_acquire)) == 1)
    record->joinState.wait(1, std::memory_order_acquire);
  return seen == 2;
}

}  // namespace Corvanta::Thread
