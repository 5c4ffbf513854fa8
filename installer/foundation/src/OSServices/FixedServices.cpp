// The services that have nothing to do on this system.
#include "Corvanta/Installer/Foundation/OSServices.h"

namespace Corvanta::Installer {

InstallerStatus InstallerCheckDirectXVersion(int, int, const char*, bool*) { return InstallerStatus::OK; }

InstallerStatus InstallerCreateAddRemoveProgramsEntry(const char*, const char*, const char*, const char*, const char*) {
  return InstallerStatus::OK;
}

InstallerStatus InstallerUpdateAddRemoveProgramsVersion(const char*, const char*) { return InstallerStatus::OK; }

void InstallerPromptForRestart() {}

bool InstallerIsUserAdmin() { return true; }

}  // namespace Corvanta::Installer
