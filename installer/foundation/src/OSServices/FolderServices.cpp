// The special folders of the target locations.
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/System.h"

namespace Corvanta::Installer {
namespace {

// The slash is added while the path still has its '/' form, so the conversion covers it too.
std::string InternalFolder(const std::string& path) { return PathToWindows(StringEnsureTrailingChar(path, '/')); }

}  // namespace

// A failed lookup gives an empty string, so callers must check for it; the application support
// folder falls back to the install folder instead.
std::string InstallerGetDesktopFolder() {
  std::string path;
  if (!System::GetUserFolder(System::Folder::kDesktop, &path)) return "";
  return InternalFolder(path);
}

std::string InstallerGetApplicationSupportFolder() {
  std::string path;
  // An empty path counts as a failed lookup here.
  if (!System::GetUserFolder(System::Folder::kApplicationSupport, &path) || path.empty()) return GetInstallFolder();
  return InternalFolder(path);
}

// This and the next four do no lookup of their own and share the install folder.
std::string InstallerGetStartMenuFolder() { return GetInstallFolder(); }
std::string InstallerGetStartMenuUserFolder() { return GetInstallFolder(); }
std::string InstallerGetStartMenuUserRootFolder() { return GetInstallFolder(); }
std::string InstallerGetAppDataUserFolder() { return GetInstallFolder(); }
std::string InstallerGetAppDataCommonFolder() { return GetInstallFolder(); }
// A fixed text, not looked up on the system.
std::string InstallerGetSystemFolder() { return "\\System\\"; }

}  // namespace Corvanta::Installer
