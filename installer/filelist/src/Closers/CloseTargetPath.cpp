/*
 * Ends a target scope by emptying the installer state's target path; it is cleared, not popped, so
 * a repeated close changes nothing.
 */
#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus CloseTargetPath::Create(FileOperation** place, const char* const* attributes) {
  return CreateIgnoringAttributes<CloseTargetPath>(place, attributes);
}

InstallerStatus CloseTargetPath::ClearScopePath() {
  GetInstallerState().targetPath.clear();
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
