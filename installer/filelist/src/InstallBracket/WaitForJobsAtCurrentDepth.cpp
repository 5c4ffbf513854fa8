/*
 * Drains the engine's jobs and lowers their ERROR inside a non-fatal block.
 */
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "InstallBracket/InstallBracketInternal.h"

namespace Corvanta::Installer::Internal {

InstallerStatus WaitForJobsAtCurrentDepth() {
  InstallerStatus jobs = GetInstallerEngine().WaitForJobs(false);
  // A CANCEL keeps its level even inside a block, so it still stops the phase.
  if (jobs.level == InstallerStatus::kError && GetInstallerState().IsInNonfatal())
    jobs.level = InstallerStatus::kMessage;
  return jobs;
}

}  // namespace Corvanta::Installer::Internal
