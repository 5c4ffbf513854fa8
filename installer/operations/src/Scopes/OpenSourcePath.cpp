/*
 * Stores the folder chosen by the shared location code as the source scope.
 */
#include "Corvanta/Installer/Operations/Scopes.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus OpenSourcePath::Create(FileOperation** place, const char* const* attributes) {
  // Handed to the caller before parsing, so a failed parse still leaves the object in *place.
  auto* operation = new OpenSourcePath();
  *place = operation;
  return ParseAttributes(*operation, attributes);
}

InstallerStatus OpenSourcePath::SetScopePath(const char* folder) {
  GetInstallerState().sourcePath = folder;
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
