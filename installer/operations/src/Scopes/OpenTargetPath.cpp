/*
 * Stores the resolved folder as the target scope, which later relative paths are joined to.
 */
#include "Corvanta/Installer/Operations/Scopes.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus OpenTargetPath::Create(FileOperation** place, const char* const* attributes) {
  // Reaches *place before parsing, so the caller holds it even on failure.
  auto* operation = new OpenTargetPath();
  *place = operation;
  return ParseAttributes(*operation, attributes);
}

InstallerStatus OpenTargetPath::SetScopePath(const char* folder) {
  GetInstallerState().targetPath = folder;
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
