/*
 * Ends a watch from the launcher's side and manages the shared life of the link between result and
 * monitor thread.
 */
#include <sys/eventfd.h>
#include <unistd.h>

#include "Corvanta/Error.h"
#include "Corvanta/Thread.h"
#include "Process/ProcessInternal.h"

namespace Corvanta::Process {

void MonitorLink::Wake() {
  if (wake >= 0) eventfd_write(wake, 1);
}

void MonitorLink::Release(MonitorLink* link) {
  // The link starts with two references, one per side; whoever drops the last closes the eventfd
  // and deletes it.
  if (!link || link->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (link->wake >= 0) close(link->wake);
  delete link;
}

void StopMonitor(LaunchResult* result) {
  if (!result) return;
  result->cancel.store(1);
  if (MonitorLink* link = result->link) {
    {
      std::lock_guard<std::mutex> hold(link->mutex);
      if (!link->watchEnded) {
        result->error.store(Error::kLaunchCancelled);
        link->EndWatchLocked();
      }
      // Cleared under the mutex, so the monitor cannot write into a result that may soon be
      // destroyed.
      link->result = nullptr;
    }
    // Must precede Release, after which the link may already be deleted.
    link->Wake();
    result->link = nullptr;
    MonitorLink::Release(link);
  }
  if (result->monitor) {
    Thread::Release(result->monitor);
    result->monitor = nullptr;
  }
}

LaunchResult::~LaunchResult() {
  if (link || monitor) StopMonitor(this);
}

}  // namespace Corvanta::Process
