// The earlier runs' log, kept to follow this run's lines.
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"

namespace Corvanta::Installer {

InstallerStatus InstallLog::ReadExistingInstallLog(const std::string& name) {
  std::string previous;
  InstallerStatus status;
  {
    InstallerFile file;
    uint32_t size = 0;
    // A log that is missing, unreadable in size, empty or too large only starts afresh.
    if (file.Open(name.c_str()).level < InstallerStatus::kError &&
        file.GetFileSize(&size).level < InstallerStatus::kWarning && size > 0 && size < kMaxPreviousSize) {
      previous.resize(size);
      status = file.Read(size, previous.data());
      if (status.level >= InstallerStatus::kError) previous.clear();
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  previous_ = std::move(previous);
  return status;
}

}  // namespace Corvanta::Installer
