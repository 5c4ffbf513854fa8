/*
 * Filters a folder check's messages down to its errors and shows those together, after the failure
 * sound.
 */
#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "InstallFolder/InstallFolderInternal.h"

namespace Corvanta::Installer {

void Internal::PlayInstallFailedSound() {
  // Quiet skips just the sound here; ReportFolderFailure still goes on to ShowMessages.
  if (GetInstallerEngine().IsQuiet()) return;
  (void)SoundPlayNamed("Audio\\InstallFailed.wav", false, 40);  // a sound that cannot play changes nothing
}

void ReportFolderFailure(const std::vector<InstallerStatus>& messages) {
  std::vector<InstallerStatus> errors;
  // FindInstall gathers warnings about space and path in the same list; they are dropped here.
  for (const InstallerStatus& status : messages)
    if (IsError(status)) errors.push_back(status);
  // A list that is empty or holds only warnings causes neither sound nor sheet.
  if (errors.empty()) return;
  Internal::PlayInstallFailedSound();
  const std::string heading = FormatLocalizedString("{InstallFailed}");
  const std::string ok = FormatLocalizedString("{OK}");
  (void)ShowMessages(errors, heading.c_str(), ok.c_str(), nullptr, 1);  // one button: nothing to choose
}

}  // namespace Corvanta::Installer
