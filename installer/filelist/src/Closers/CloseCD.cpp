#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus CloseCD::Create(FileOperation** place, const char* const* attributes) {
  return CreateIgnoringAttributes<CloseCD>(place, attributes);
}

// A disc is asked for only while the list executes.
InstallerStatus CloseCD::Validate() { return InstallerStatus::OK; }

// The disc's scope is its source path; the source path of an enclosing <source> goes with it.
InstallerStatus CloseCD::Execute() {
  GetInstallerState().sourcePath.clear();
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
