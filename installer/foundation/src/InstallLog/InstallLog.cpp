// Collecting the install log's lines in memory.
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

void InstallLog::AppendLogLine(const std::string& line) {
  std::string escaped = XMLEscape(line);
  escaped += "\r\n";
  std::lock_guard<std::mutex> lock(mutex_);
  lines_ += escaped;
}

void InstallLog::LogStatus(const InstallerStatus& status) {
  if (status.message.empty()) return;
  // The message is an argument, never the format: its braces and percent signs stay as written.
  if (status.level == InstallerStatus::kError)
    AppendLogLine(FormatLocalizedString("{Error}: %s", status.message.c_str()));
  else if (status.level == InstallerStatus::kWarning)
    AppendLogLine(FormatLocalizedString("{Warning}: %s", status.message.c_str()));
  else
    AppendLogLine(status.message);
}

bool InstallLog::IsInstallLogEmpty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_.empty();
}

void InstallLog::ClearInstallLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
  lines_.shrink_to_fit();
  previous_.clear();
  previous_.shrink_to_fit();
}

InstallLog& GetInstallLog() {
  static InstallLog log;
  return log;
}

}  // namespace Corvanta::Installer
