/*
 * Resolves the data file's path below the current target path, one rule for the conflict check and
 * execution of both operations.
 */
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Uninstall/UninstallDataInternal.h"

namespace Corvanta::Installer {

InstallerStatus UninstallDataPath(const std::string& path, const char* operation, std::string* fullPath) {
  return JoinScopedPath(GetInstallerState().targetPath, path, operation, fullPath);
}

}  // namespace Corvanta::Installer
