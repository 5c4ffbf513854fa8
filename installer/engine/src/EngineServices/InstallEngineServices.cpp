/*
 * Connects the foundation's service hooks to the process-wide engine, bootstrap values and
 * installer state, then lets the operations and repack libraries install their own.
 */
#include "Corvanta/Installer/Engine/EngineServices.h"
#include "Corvanta/Installer/Operations/OperationServices.h"
#include "Corvanta/Installer/Repack/RepackServices.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

// Read from the state at each call, so a folder chosen after start-up is seen without registering
// the reader again.
std::string InstallerStateReader::GetInstallFolder() { return GetInstallerState().installFolder; }
std::string InstallerStateReader::GetUninstallFolder() { return GetInstallerState().uninstallRegistryKey; }

void InstallEngineServices() {
  // Both live to the end of the process, as the engine and the state do.
  static InstallerEngineService engineService;
  static InstallerStateReader stateReader;
  // The statics above are built on the first call only, so a repeated call passes the same
  // addresses again.
  SetStartupService(&GetBootstrapValues());
  SetEngineService(&engineService);
  SetInstallerStateService(&stateReader);
  InstallOperationServices();
  InstallRepackServices();
}

}  // namespace Corvanta::Installer
