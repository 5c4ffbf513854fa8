/*
 * Builds the job graph for one input and hands it to the job controller. Step merges each outcome
 * into status_, and once that is worse than MESSAGE the submit calls do nothing, so a caller may
 * run on to Finish and read the result there. A hand-over keeps a fixed order: wait until the
 * bytes fit, give the jobs their admission, then submit, because a job may start as soon as it is
 * submitted. While g_submission is set, it receives the work in place of the controller.
 */
#include "GraphBuilders/GraphBuild.h"

#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {
namespace {

JobSubmission* g_submission = nullptr;  // install thread only

// Work handed over alone goes behind the batches gathered before it: a file written twice is
// written in the order of the list.
bool Submit(Jobs::JobGraph* graph) {
  if (g_submission) return g_submission->Submit(graph);
  InstallerJobController& jobs = GetInstallerState().GetJobController();
  jobs.HandOverBatches();
  return Jobs::JobGraph::Submit(graph, &jobs);
}

bool Schedule(Jobs::Job* job) {
  if (g_submission) return g_submission->Schedule(job);
  InstallerJobController& jobs = GetInstallerState().GetJobController();
  jobs.HandOverBatches();
  return jobs.Schedule(job);
}

bool ScheduleInBatch(Jobs::JobGraph* graph, uint32_t code, uint64_t bytes) {
  // Batches are not handed over first here, unlike in Submit and Schedule: this chain joins the
  // gathered work instead of having to follow it.
  if (g_submission) return g_submission->ScheduleInBatch(graph, code, bytes);
  return GetInstallerState().GetJobController().ScheduleInBatch(graph, code, bytes);
}

}  // namespace

void SetJobSubmission(JobSubmission* submission) { g_submission = submission; }

// With 40 bytes stored and 100 decoded, a plain copy counts 40, decoding makes it 140, and
// decoding plus compressing 240.
uint64_t GraphBytes(uint64_t stored, uint64_t decoded, bool decoding, bool compressing) {
  return stored + (decoding ? decoded : 0) + (compressing ? decoded : 0);
}

bool IsSmallEntry(RepackTarget& target, const std::string& entryName, uint64_t stored, uint64_t decoded) {
  // A second entry of the name could run before the first one's write is queued.
  return target.TakesConcurrentWrites() && !target.UsesCompressor() && stored <= kSmallEntrySize &&
         decoded <= kSmallEntrySize && target.CountEntriesNamed(entryName) <= 1;
}

GraphBuild::GraphBuild() : graph_(Jobs::JobGraph::Create()), input_(new HSFileJobData) {}

GraphBuild::~GraphBuild() { Jobs::JobGraph::Destroy(graph_); }

bool GraphBuild::Step(const InstallerStatus& result) {
  status_.Merge(result);
  return Going();
}

bool GraphBuild::Replace(const InstallerStatus& result) {
  status_ = result;
  return Going();
}

InstallerStatus GraphBuild::OpenInput(const ResolvedInput& input, const Md5Digest& digest, uint32_t flags,
                                      int64_t requiredSize, uint32_t lookupHint) {
  if (input_->handle) {
    (void)SFileCloseFile(input_->handle);  // only read
    // Cleared before the next open, so that a failed one does not leave the closed handle in the
    // job data.
    input_->handle = nullptr;
  }
  return OpenResolvedInput(input, digest.data(), flags, &input_->handle, requiredSize, lookupHint);
}

bool GraphBuild::WaitForRoom(uint64_t bytes) {
  // The wait collects what other jobs reported meanwhile: a failure ends it, their jobs cancelled,
  // and this build too; a lesser report goes to the caller with the result.
  InstallerStatus waited = GetInstallerEngine().WaitForRoom(bytes);
  // Step returns false for an ERROR, which makes the submit methods return before anything is
  // admitted.
  if (IsError(waited)) return Step(waited);
  carried_.Merge(waited);
  return true;
}

void GraphBuild::Refused() {
  LogJobGraphFailure("Failed to assign work order");
  status_ = InstallerStatus::MakeError(MakeInstallFailedStatus());
}

// Admits the bytes once and shares that admission among the installer jobs by reference, so a
// graph of three jobs counts its bytes once, and the admission lives until the last holder lets
// go.
void GraphBuild::HoldAdmission(uint64_t bytes) {
  Lock::RefPtr<ByteAdmission> admission = GetInstallerState().GetJobController().Admit(bytes);
  for (size_t i = 0; i < graph_->GetJobCount(); ++i) {
    Lock::RefPtr<Jobs::Job> job = Jobs::JobGraph::GetJob(graph_, int32_t(i));
    if (auto* installerJob = dynamic_cast<InstallerJob*>(job.get())) installerJob->HoldAdmission(admission);
  }
}

void GraphBuild::SubmitGraph(uint64_t bytes) {
  if (!Going() || !WaitForRoom(bytes)) return;
  HoldAdmission(bytes);
  if (!Submit(graph_)) Refused();
}

void GraphBuild::SubmitInBatch(uint64_t bytes) {
  if (!Going() || !WaitForRoom(bytes)) return;
  HoldAdmission(bytes);
  // The batch is chosen by the pool of the chain's last job, so last_ must already stand at the
  // write job; if no job is found there, the build is refused.
  Lock::RefPtr<Jobs::Job> write = Jobs::JobGraph::GetJob(graph_, last_);
  if (!write || !ScheduleInBatch(graph_, write->GetPoolId(), bytes)) Refused();
}

void GraphBuild::ScheduleJob(InstallerJob* job, uint64_t bytes) {
  if (!Going() || !WaitForRoom(bytes)) return;
  job->HoldAdmission(GetInstallerState().GetJobController().Admit(bytes));
  if (!Schedule(job)) Refused();
}

// The level is raised before carried_ is merged: this build's own WARNING becomes an ERROR, while
// a WARNING collected from other jobs during the wait is not raised.
InstallerStatus GraphBuild::Finish() const {
  InstallerStatus result = status_;
  if (result.level == InstallerStatus::kWarning) result.level = InstallerStatus::kError;
  return result.Merge(carried_);
}

}  // namespace Corvanta::Installer
