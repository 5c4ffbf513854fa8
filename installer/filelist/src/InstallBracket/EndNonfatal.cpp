#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "InstallBracket/InstallBracketInternal.h"

namespace Corvanta::Installer {

InstallerStatus EndNonfatal::Create(FileOperation** place, const char* const* attributes) {
  return CreateIgnoringAttributes<EndNonfatal>(place, attributes);
}

InstallerStatus EndNonfatal::Validate() { return InstallerStatus::OK; }

InstallerStatus EndNonfatal::Execute() {
  // The block's jobs report inside it; whatever they report, the block closes, or every later
  // ERROR of the install would pass as a message.
  InstallerStatus jobs = Internal::WaitForJobsAtCurrentDepth();
  GetInstallerState().LeaveNonfatal();
  return jobs;
}

// The wait is Execute's own: see the class comment.
uint32_t EndNonfatal::GetFlags() { return 0; }

}  // namespace Corvanta::Installer
