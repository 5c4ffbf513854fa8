#include <vector>

#include "Corvanta/Installer/Bridge.h"
#include "Corvanta/Installer/Engine/InstallRun.h"
#include "InstallRun/InstallRunInternal.h"

namespace Corvanta::Installer {

void ShowInstallCompletePage() {
  InstallerStatus status = LoadPage("InstallCompletePage.xml");
  if (status.level >= InstallerStatus::kError) (void)Internal::ShowWithOK({status}, "{UnableToLoadData}");
}

}  // namespace Corvanta::Installer
