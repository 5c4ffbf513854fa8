// The points where another platform runs a step of its own; on this one they have fixed results.
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

InstallerStatus PlatformBootstrapHook(VRKArchive&) { return InstallerStatus::OK; }

bool IsDatasetSelected(const std::vector<std::string>&) { return true; }

int32_t PlatformInstallFolderHook(std::string&) { return 0; }

std::string GetInstallMarkerFileName() {
  // Without a marker file the test falls back to the folder itself, and every existing folder
  // would pass as an installation of the product.
  if (!InstallerProductData.HasSymbol("LogFileName")) return "";
  return InstallerProductData.Expand("{LogFileName}.html");
}

}  // namespace Corvanta::Installer
