// The InstallCD folders of the product and their branches.
#include <string>

#include "Corvanta/Installer/Foundation/Symbols.h"
#include "DataFiles/DataFilesInternal.h"

namespace Corvanta::Installer {

// Builds the backslash paths of the archive folders that data files are looked up in; a missing
// symbol shortens the path instead of failing.
std::string Internal::ProductInstallCDFolder() {
  if (!Symbols.HasSymbol("ProductCode")) return "InstallCD";
  return Symbols.Expand("InstallCD\\{ProductCode}");
}

std::string Internal::LocaleBranch(const std::string& folder) {
  if (!InstallerProductDefs.HasSymbol("LocCode")) return folder;
  // Folder and suffix are expanded together, so a symbol inside the folder would be replaced too.
  return InstallerProductDefs.Expand((folder + "\\{LocCode}").c_str());
}

std::string Internal::GlobalBranch(const std::string& folder) { return folder + "\\Global"; }

}  // namespace Corvanta::Installer
