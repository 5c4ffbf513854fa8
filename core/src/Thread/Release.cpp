#include "Corvanta/Thread.h"
#include "Thread/ThreadModule.h"
#include "Thread/ThreadRecord.h"

namespace Corvanta::Thread {

bool Release(Handle* record) {
  if (!record) return true;
  if (record->references.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0) return true;
  // A thread that was joined has been reclaimed already; detaching it again would be undefined.
  if (record->hasNative && record->joinState.load(std::memory_order_acquire) == 0) Internal::Detach(record->native);
  Internal::FreeRecord(record);
  return true;
}

}  // namespace Corvanta::Thread
