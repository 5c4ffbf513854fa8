// Where the install log goes: the product's log name in the install folder.
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

std::string GetLogFileName(InstallerStatus* refused) {
  if (!InstallerProductData.HasSymbol("LogFileName")) return "";
  std::string folder = GetInstallFolder();
  if (!folder.empty()) folder = StringEnsureTrailingChar(folder, '\\');
  // The name comes from the product's data: like a file-list path it stays in the install folder.
  // The whole name, never cut: a name too long for the file system fails where it is created.
  std::string path;
  const InstallerStatus joined =
      JoinScopedPath(folder, InstallerProductData.Expand("{LogFileName}.html"), "GetLogFileName", &path);
  if (joined.level >= InstallerStatus::kError) {
    if (refused) *refused = joined;
    return "";
  }
  return PathToPosix(path);
}

}  // namespace Corvanta::Installer
