// Where the install log goes: the product's log name in the install folder.
#include "Corvanta/Installer/InstallLog.h"
#include "Corvanta/Installer/Services.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Symbols.h"

namespace Corvanta::Installer {

std::string GetLogFileName() {
  if (!InstallerProductData.HasSymbol("LogFileName")) return "";
  std::string folder = GetInstallFolder();
  if (!folder.empty()) folder = StringEnsureTrailingChar(folder, '\\');
  // The whole name, never cut: a name too long for the file system fails where it is created.
  return PathToPosix(folder + InstallerProductData.Expand("{LogFileName}.html"));
}

}  // namespace Corvanta::Installer
