#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus CloseBasePath::Create(FileOperation** place, const char* const* attributes) {
  return CreateIgnoringAttributes<CloseBasePath>(place, attributes);
}

// The base path is set only while the list executes.
InstallerStatus CloseBasePath::Validate() { return InstallerStatus::OK; }

InstallerStatus CloseBasePath::Execute() {
  GetInstallerState().basePath.clear();
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
