/*
 * Decides whether a folder holds an installation by looking for the install marker file in it.
 */
#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {

// Rewrites the caller's string even when the answer is false; FindInstall then reports or stores
// that form.
bool IsExistingInstallFolder(std::string& folder) {
  folder = PathToPosix(StringEnsureTrailingChar(PathToWindows(folder), '\\'));
  if (!File::IsDirectory(folder.c_str())) return false;
  const std::string marker = folder + GetInstallMarkerFileName();
  return File::GetFileType(marker.c_str()) != 0;
}

}  // namespace Corvanta::Installer
