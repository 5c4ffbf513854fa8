#include <string>

#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"

namespace Corvanta::Installer {

InstallerStatus FlushInstallLog(InstallerEngine& engine) {
  InstallLog& log = GetInstallLog();
  if (!engine.HasSucceeded() || log.IsInstallLogEmpty()) return InstallerStatus::OK;
  const std::string name = GetLogFileName();
  if (name.empty()) return InstallerStatus::OK;
  // A log that cannot be written leaves the old one whole; the install stands, and the user hears
  // that its lines are missing.
  InstallerStatus written = log.WriteInstallLog(name);
  log.ClearInstallLog();
  if (written.level < InstallerStatus::kError) return written;
  return InstallerStatus::MakeWarning(written.message);
}

}  // namespace Corvanta::Installer
