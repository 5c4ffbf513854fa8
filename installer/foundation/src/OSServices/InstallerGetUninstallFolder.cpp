// Where the uninstall data goes: where an earlier install of the product keeps it, else into the
// install folder.
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

std::string InstallerGetUninstallFolder() {
  std::string result;
  if (InstallerProductData.HasSymbol("BaseUninstallRegistryKey")) {
    std::string spec = InstallerProductData.Expand("{BaseUninstallRegistryKey}");
    std::string path = ReadRegistryPathFromSpec(spec.c_str(), kRegistryRootLocalMachine);
    result = PathGetFolder(path.c_str());
  }
  if (result.empty()) result = FormatString("%sUninstall\\", GetInstallFolder().c_str());
  return result;
}

}  // namespace Corvanta::Installer
