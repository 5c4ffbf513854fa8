/*
 * Expands localisation keys for a one-button message box, whose answer goes back to the caller,
 * and plays the failure sound directly on whichever thread calls.
 */
#include "InstallRun/InstallRunInternal.h"

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer::Internal {
std::string Localized(const char* key) { return InstallerLocalization.Expand(key); }

void PlayFailureSound() {
  if (GetInstallerEngine().IsQuiet()) return;
  (void)SoundPlayNamed(kFailureSound, false, kFailureSoundVolume);  // a missing sound changes nothing
}

int32_t ShowWithOK(const std::vector<InstallerStatus>& results, const char* headingKey) {
  // The localised texts are temporaries that live until ShowMessages returns, so their pointers
  // stay valid for the call.
  return ShowMessages(results, Localized(headingKey).c_str(), Localized("{OK}").c_str(), nullptr,
                      SheetPresenter::kFirstButton);
}

}  // namespace Corvanta::Installer::Internal
