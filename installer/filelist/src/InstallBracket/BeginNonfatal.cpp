#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "InstallBracket/InstallBracketInternal.h"

namespace Corvanta::Installer {

InstallerStatus BeginNonfatal::Create(FileOperation** place, const char* const* attributes) {
  return CreateWithoutAttributes<BeginNonfatal>(place, attributes, "BeginNonfatal::Create");
}

InstallerStatus BeginNonfatal::Validate() { return InstallerStatus::OK; }

InstallerStatus BeginNonfatal::Execute() {
  // The jobs before the block report at the enclosing depth. What is still an ERROR or a CANCEL
  // stops the phase, so the block is not opened; anything else opens it, also inside a block
  // whose jobs failed, so that its end does not close the enclosing block.
  InstallerStatus jobs = Internal::WaitForJobsAtCurrentDepth();
  if (jobs.level >= InstallerStatus::kError) return jobs;
  GetInstallerState().EnterNonfatal();
  return jobs;
}

// The wait is Execute's own: see the class comment.
uint32_t BeginNonfatal::GetFlags() { return 0; }

}  // namespace Corvanta::Installer
