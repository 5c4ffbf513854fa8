// After an install: the install folder must stay usable for the user who installed.
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Volumes.h"

namespace Corvanta::Installer {

void SetFolderPermissions(InstallerStatus* status) {
  *status = InstallerStatus::OK;
  std::string folder = GetInstallFolder();
  std::string path = PathToPosix(folder);
  if (CheckPathAccess(path.c_str(), kAccessWritable) || MakeFolderAccessible(path.c_str())) return;
  status->Merge(InstallerStatus(InstallerStatus::kWarning,
                                FormatString("Could not set permissions for folder %s", folder.c_str()),
                                InstallerStatus::NoAction));
}

}  // namespace Corvanta::Installer
