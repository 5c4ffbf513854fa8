#include "InstallRun/InstallRunInternal.h"

#include "Corvanta/Installer/Bridge.h"
#include "Corvanta/Installer/Messages.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/Symbols.h"

namespace Corvanta::Installer::Internal {
std::string Localized(const char* key) { return InstallerLocalization.Expand(key); }

void PlayFailureSound() {
  if (GetInstallerEngine().IsQuiet()) return;
  (void)SoundPlayNamed(kFailureSound, false, kFailureSoundVolume);  // a missing sound changes nothing
}

int32_t ShowWithOK(const std::vector<InstallerStatus>& results, const char* headingKey) {
  return ShowMessages(results, Localized(headingKey).c_str(), Localized("{OK}").c_str(), nullptr,
                      SheetPresenter::kFirstButton);
}

}  // namespace Corvanta::Installer::Internal
