#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

InstallerStatus FinishInstall::Create(FileOperation** place, const char* const* attributes) {
  return CreateIgnoringAttributes<FinishInstall>(place, attributes);
}

InstallerStatus FinishInstall::Validate() { return InstallerStatus::OK; }
InstallerStatus FinishInstall::Execute() { return InstallerStatus::OK; }

InstallerStatus FinishInstall::ConflictCheck() {
  // A log name that leads outside the install folder stops the install before anything changes.
  InstallerStatus refused = InstallerStatus::OK;
  std::string name = GetLogFileName(&refused);
  if (name.empty()) return refused;
  // The first pass creates the log, so a later pass never takes it for a file of the user's.
  InstallerStatus result = GetConflictRegistration().AddFileOrWarn(1, name, true);
  if (result.level == InstallerStatus::kError || result.level == InstallerStatus::kCancel) return result;
  return InstallerStatus::OK;
}

InstallerStatus FinishInstall::Postflight() {
  return InstallerStatus(InstallerStatus::kMessage, FormatLocalizedString("{InstallSuccessful}"),
                         InstallerStatus::NoAction);
}

}  // namespace Corvanta::Installer
