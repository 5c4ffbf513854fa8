// The six install phases of the operation list and the rule that every result of a phase meets.
#include <cstdlib>
#include <cstring>

#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/Progress.h"

namespace Corvanta::Installer {
namespace {

// Shared by Execute and the comparison in RunPhase, so the "cancelAt" option stays tied to the
// executing phase.
constexpr const char* kExecuting = "executing";

// Runs one step inside the operation's share of the progress. The range is popped only if
// BeginProgress reports a push; otherwise the pop would take a range that belongs to someone else.
InstallerStatus RunWithProgress(FileOperation& operation, InstallerStatus (FileOperation::*step)()) {
  bool started = false;
  operation.BeginProgress(&started);
  InstallerStatus result = (operation.*step)();
  if (started) GetProgressStack().PopRange();
  return result;
}

// The stop position of the "cancelAt" option in percent, or false when the option is not given.
// Its leading decimal integer counts; a text without digits means 0, so it stops at once.
bool CancelAtFraction(double* fraction) {
  std::string text = InstallerGetOption(kOptionCancelAt);
  if (text.empty()) return false;
  // "25" gives 0.25, and "12.5" gives 0.12 because parsing ends at the point.
  float percent = static_cast<float>(std::strtoll(text.c_str(), nullptr, 10));
  *fraction = static_cast<double>(percent) * 0.01;
  return true;
}

}  // namespace

// Applies the common rule to one result and tells whether the phase may go on. The order matters:
// a requested stop first turns the result into a CANCEL, then a non-fatal block lowers an ERROR,
// and only what is left is collected and logged.
bool FileOperationList::HandleStatus(InstallerStatus& status, std::vector<InstallerStatus>& collected,
                                     bool& stopped) {
  bool go = !stopped;
  // The flag makes this replacement happen once per phase; a result that is already a CANCEL keeps
  // its own message.
  if (!stopped && GetInstallerEngine().IsStopRequested() && status.level != InstallerStatus::kCancel) {
    stopped = true;
    // The stop hides what really failed unless the error is logged before it is replaced.
    if (status.level == InstallerStatus::kError) GetInstallLog().LogStatus(status);
    status.level = InstallerStatus::kCancel;
    status.message = FormatLocalizedString("{InstallCanceled}");
  }
  // Lowered here, an error of a non-fatal block is logged but not collected. A CANCEL is not
  // lowered and ends the phase even inside a block.
  if (status.level == InstallerStatus::kError && GetInstallerState().IsInNonfatal())
    status.level = InstallerStatus::kMessage;
  else if (status.level == InstallerStatus::kError || status.level == InstallerStatus::kCancel)
    go = false;
  // A CANCEL is logged but not collected, so the caller learns of it from the false result.
  if (status.level == InstallerStatus::kWarning || status.level == InstallerStatus::kError) collected.push_back(status);
  GetInstallLog().LogStatus(status);
  return go;
}

InstallerStatus FileOperationList::ExecuteOperation(FileOperation& operation) {
  InstallerStatus result;
  if (operation.GetFlags() & FileOperation::kWaitForJobsBefore) {
    result = GetInstallerEngine().WaitForJobs(false);
    // The operation is skipped when earlier jobs failed. Inside a non-fatal block HandleStatus
    // then lowers the error, and the phase moves on to the next operation.
    if (result.level == InstallerStatus::kError || result.level == InstallerStatus::kCancel) return result;
  }
  bool started = false;
  operation.BeginProgress(&started);
  result.Merge(operation.Execute());
  // The wait comes before the pop, so the operation's own jobs finish while its progress range is
  // still open. After an ERROR or a CANCEL there is no wait.
  if (result.level <= InstallerStatus::kWarning && (operation.GetFlags() & FileOperation::kWaitForJobsAfter))
    result.Merge(GetInstallerEngine().WaitForJobs(false));
  if (started) GetProgressStack().PopRange();
  return result;
}

// Ends a phase early. Scopes are closed here because the operations that would have closed them no
// longer run; the fixed false lets RunPhase return the call directly.
bool FileOperationList::StopPhase() {
  GetInstallerEngine().Stop();
  GetInstallerEngine().ClearStatusQueue();
  GetInstallerState().CloseAllScopes();
  return false;
}

// Runs one step on the operations in list order and returns false once the phase has to stop.
// Collected statuses are appended, so one vector can serve several phases.
bool FileOperationList::RunPhase(const char* name, Step step, std::vector<InstallerStatus>& collected) {
  bool stopped = false;
  GetProgressStack().SetPosition(0.0f);
  double cancelAt = 0.0;
  bool cancelAtGiven = std::strcmp(name, kExecuting) == 0 && CancelAtFraction(&cancelAt);
  for (auto& operation : operations_) {
    InstallerStatus result = step(*operation);
    bool go = HandleStatus(result, collected, stopped);
    // Tested after HandleStatus, so the operation's result is logged before the stop. With "25"
    // the phase ends after the first operation that leaves the position at 0.25 or more; with 0
    // one operation still runs.
    if (cancelAtGiven && static_cast<double>(GetProgressStack().GetPosition()) >= cancelAt) return StopPhase();
    if (!go) return StopPhase();
  }
  // Jobs still pending belong to this phase. Their result is handled before the scopes close, so a
  // non-fatal block left open still applies to it.
  InstallerStatus jobs = GetInstallerEngine().WaitForJobs(false);
  bool go = HandleStatus(jobs, collected, stopped);
  GetInstallerState().CloseAllScopes();
  return go;
}

bool FileOperationList::Validate(std::vector<InstallerStatus>& collected) {
  return RunPhase("validating", [](FileOperation& op) { return op.Validate(); }, collected);
}

bool FileOperationList::CalculateDiskSpaceAndInstallDurations(std::vector<InstallerStatus>& collected) {
  if (!RunPhase("calculating disk space and install durations on",
                [](FileOperation& op) { return op.CalculateDiskSpaceAndInstallDuration(); }, collected))
    return false;
  // Scaling waits until the whole phase has succeeded, because each share depends on the weights
  // of all operations.
  ScaleWeights();
  return true;
}

bool FileOperationList::CheckForConflicts(std::vector<InstallerStatus>& collected) {
  return RunPhase("checking for conflicts on", [](FileOperation& op) { return op.ConflictCheck(); }, collected);
}

bool FileOperationList::Preflight(std::vector<InstallerStatus>& collected) {
  return RunPhase("preflighting", [](FileOperation& op) { return RunWithProgress(op, &FileOperation::Preflight); },
                  collected);
}

bool FileOperationList::Execute(std::vector<InstallerStatus>& collected) {
  return RunPhase(kExecuting, [](FileOperation& op) { return ExecuteOperation(op); }, collected);
}

bool FileOperationList::Postflight(std::vector<InstallerStatus>& collected) {
  return RunPhase("postflighting", [](FileOperation& op) { return RunWithProgress(op, &FileOperation::Postflight); },
                  collected);
}

// Adds up the disk space and turns the weights into shares that sum to about 1: weights 1, 3 and 4
// become 0.125, 0.375 and 0.5.
void FileOperationList::ScaleWeights() {
  totalDiskSpace_ = 0;
  double sum = 0.0;
  for (auto& operation : operations_) {
    totalDiskSpace_ += operation->GetDiskSpace();
    sum += static_cast<double>(operation->GetWeight());
  }
  // With no weight at all every operation gets the same share, so the ranges still tile the
  // progress of a phase and no weight becomes the quotient of a division by 0.
  if (sum == 0.0) {
    // Four operations get 0.25 each; for an empty list the loop body, and so the division, does
    // not run.
    for (auto& operation : operations_) operation->SetWeight(1.0f / static_cast<float>(operations_.size()));
    return;
  }
  for (auto& operation : operations_)
    operation->SetWeight(static_cast<float>(static_cast<double>(operation->GetWeight()) / sum));
}

}  // namespace Corvanta::Installer
