#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer {
namespace {

// Merges every queued status, oldest first; a later one of the same level replaces the text.
void MergeQueued(JobStatusQueue& queue, InstallerStatus& result) {
  InstallerStatus popped;
  while (queue.Pop(popped)) {
    result.Merge(popped);
    popped = InstallerStatus();
  }
}

}  // namespace

InstallerStatus InstallerEngine::WaitForJobs(bool returnWhenBelowLowLimit) {
  return Wait(returnWhenBelowLowLimit ? Until::kBelowLowLimit : Until::kDone, 0);
}

InstallerStatus InstallerEngine::WaitForRoom(uint64_t bytes) { return Wait(Until::kRoom, bytes); }

InstallerStatus InstallerEngine::Wait(Until until, uint64_t bytes) {
  InstallerJobController& jobs = Controller();
  JobStatusQueue& queue = jobs.GetStatusQueue();
  InstallerStatus result;
  // Whatever is waited for may be in a batch still gathering; a producer that finds room at once
  // waits for nothing, and its batches go on gathering.
  if (until != Until::kRoom || !jobs.CanAdmit(bytes)) jobs.HandOverBatches();
  for (;;) {
    if (!jobs.Update()) {
      // A job reports before it finishes, so what the last jobs reported is queued by now: it
      // must reach the caller before the caller goes on (and, at the end, commits).
      MergeQueued(queue, result);
      return result;
    }
    // Back-pressure returns leave the queue to the next full wait.
    if (until == Until::kBelowLowLimit && jobs.IsBelowLowLimit()) return result;
    if (until == Until::kRoom && jobs.CanAdmit(bytes)) return result;
    MergeQueued(queue, result);
    if (IsStopRequested()) result.Merge(MakeCancel(""));
    if (IsError(result)) {
      // The failure ends the jobs in flight, not the work after it: a run may go on past an
      // error it is allowed to overlook, and what it schedules then must run.
      jobs.CancelAndWait();
      jobs.Resume();
      return result;
    }
    (void)jobs.WaitForWork(pollSliceNs_);
  }
}

void InstallerEngine::ClearStatusQueue() {
  InstallerJobController& jobs = Controller();
  jobs.DropBatches();
  jobs.CancelAndWait();
  DrainStatusQueue(jobs.GetStatusQueue());
}

}  // namespace Corvanta::Installer
