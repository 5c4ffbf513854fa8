/*
 * Ends a source scope by emptying the installer state's source path; no earlier path is put back,
 * so an enclosing scope's path goes too.
 */
#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus CloseSourcePath::Create(FileOperation** place, const char* const* attributes) {
  return CreateIgnoringAttributes<CloseSourcePath>(place, attributes);
}

InstallerStatus CloseSourcePath::ClearScopePath() {
  GetInstallerState().sourcePath.clear();
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
