/*
 * Loads the completion page and puts the load status in a one-button box only from error level
 * upwards.
 */
#include <vector>

#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "InstallRun/InstallRunInternal.h"

namespace Corvanta::Installer {

void ShowInstallCompletePage() {
  InstallerStatus status = LoadPage("InstallCompletePage.xml");
  if (status.level >= InstallerStatus::kError) (void)Internal::ShowWithOK({status}, "{UnableToLoadData}");
}

}  // namespace Corvanta::Installer
