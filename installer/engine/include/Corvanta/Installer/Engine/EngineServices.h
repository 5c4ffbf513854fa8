// What the engine library supplies at start-up: the foundation's view of the installer state and
// of the engine, the start-up's folders, and the services of the libraries below it.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Services.h"

namespace Corvanta::Installer {

// The foundation's view of the installer state: the install folder and the uninstall folder
// chosen with it, as the state holds them. The state keeps no scope path or UI archive key of its
// own: those keep the service's defaults.
class InstallerStateReader final : public InstallerStateService {
 public:
  std::string GetInstallFolder() override;
  std::string GetUninstallFolder() override;
};

// Start-up, main thread, before any install attempt: installs the operations' and the repack
// pipeline's services, the bootstrap values as the start-up service, the engine service and the
// state reader. Calling it again changes nothing.
void InstallEngineServices();

}  // namespace Corvanta::Installer
