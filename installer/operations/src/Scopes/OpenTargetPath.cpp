#include "Corvanta/Installer/InstallerState.h"
#include "Corvanta/Installer/Scopes.h"

namespace Corvanta::Installer {

InstallerStatus OpenTargetPath::Create(FileOperation** place, const char* const* attributes) {
  auto* operation = new OpenTargetPath();
  *place = operation;
  return ParseAttributes(*operation, attributes);
}

InstallerStatus OpenTargetPath::SetScopePath(const char* folder) {
  GetInstallerState().targetPath = folder;
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
