#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus CloseArchive::Create(FileOperation** place, const char* const* attributes) {
  return CreateIgnoringAttributes<CloseArchive>(place, attributes);
}

// Archives are opened only while the list executes.
InstallerStatus CloseArchive::Validate() { return InstallerStatus::OK; }

InstallerStatus CloseArchive::Execute() { return GetInstallerState().PopArchive(); }

}  // namespace Corvanta::Installer
