// The main-thread end of every install attempt.
#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "InstallRun/InstallRunInternal.h"

namespace Corvanta::Installer {

int32_t OnInstallFinished() {
  InstallerEngine& engine = GetInstallerEngine();
  const bool succeeded = engine.HasSucceeded();
  if (succeeded) {
    InstallerStatus permissions;
    SetFolderPermissions(&permissions);  // a folder left inaccessible is no reason to undo anything
  } else {
    RollBack();
  }

  TheConditions.ClearOneTimeConditions();
  DetectInstalledProduct(TheConditions);
  TheConditions.SetOneTimeCondition("InstallComplete", succeeded);

  if (engine.IsErrorSheetOpen()) CancelMessages();
  if (TheConditions.IsSet("PromptForRestart")) {
    TheConditions.SetCondition("PromptForRestart", false);
    InstallerPromptForRestart();
  }
  // A progress sheet over the completion page would keep its buttons from ever being clicked.
  InstallerProgressSheetHide();
  if (InstallerUI::IsRedirectAfterInstall() || !succeeded) {
    ShowInstallCompletePage();
  } else {
    InstallerUI::UpdateWidgetStates(0, 0, InstallerUI::GetCancelInstallWidget(), false);
  }
  GetInstallerState().Reset();
  if (!GetAutostartPath().empty() || IsAutostartInstall()) InstallerRequestQuit();
  return 0;
}

}  // namespace Corvanta::Installer
