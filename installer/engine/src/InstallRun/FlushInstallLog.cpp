#include <string>

#include "Corvanta/Installer/InstallLog.h"
#include "Corvanta/Installer/InstallRun.h"

namespace Corvanta::Installer {

void FlushInstallLog(InstallerEngine& engine) {
  InstallLog& log = GetInstallLog();
  if (!engine.HasSucceeded() || log.IsInstallLogEmpty()) return;
  const std::string name = GetLogFileName();
  if (name.empty()) return;
  (void)log.WriteInstallLog(name);  // a log that cannot be written leaves the old one whole
  log.ClearInstallLog();
}

}  // namespace Corvanta::Installer
