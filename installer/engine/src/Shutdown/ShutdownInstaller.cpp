#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Engine/UsageReport.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Network/Streaming.h"
#include "Corvanta/Process.h"
#include "Corvanta/System.h"
#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"

namespace Corvanta::Installer {
namespace {

constexpr uint32_t kLaunchPollMs = 500;

std::atomic<int64_t> launchWaitLimitMs{kDefaultLaunchWaitLimitMs};

// The install is complete by now: a program that does not start is worth a warning that names
// it, not a failure of the installer's data.
void ShowLaunchFailure(const std::string& message) {
  const std::vector<InstallerStatus> results{InstallerStatus::MakeWarning(message)};
  (void)ShowMessages(results, FormatLocalizedString("{Warning}").c_str(), FormatLocalizedString("{OK}").c_str(),
                     nullptr, 1);
}

// The program's patcher must be done before the program starts. The wait has a limit: a patcher
// that hangs must not keep the installer from ending. True when it is no longer running.
bool WaitForProcessToEnd(const std::string& processName) {
  const uint64_t start = Time::GetElapsedMs();
  for (;;) {
    if (!System::FindRunningProcess(processName.c_str(), 0, 0)) return true;
    const int64_t waited = int64_t(Time::GetElapsedMs() - start);
    const int64_t limit = launchWaitLimitMs.load(std::memory_order_relaxed);
    if (waited >= limit) return false;
    (void)Thread::SleepMs(uint32_t(std::min<int64_t>(kLaunchPollMs, limit - waited)));
  }
}

void LaunchOnShutdown() {
  InstallerState& state = GetInstallerState();
  const std::string program = state.GetLaunchOnShutdownProgram();
  if (program.empty()) return;
  const std::string processName = state.GetLaunchOnShutdownProcessName();
  if (!WaitForProcessToEnd(processName)) {
    ShowLaunchFailure(FormatString("%s was not started: %s is still running.", program.c_str(), processName.c_str()));
    return;
  }
  // One argument per line, handed to the program as its argument vector: no shell sees them.
  const std::string arguments = GetPassThroughParams();
  if (!Process::LaunchWithArguments(program.c_str(), arguments.c_str(), nullptr, 0, 0, nullptr, 0))
    ShowLaunchFailure(FormatLocalizedString("{CouldntOpenFile%s}", program.c_str()));
}

}  // namespace

void SetLaunchWaitLimitMs(int64_t limitMs) { launchWaitLimitMs.store(std::max<int64_t>(limitMs, 0)); }

void ShutdownInstaller() {
  SoundPauseAll();
  InstallerUI::ProcessPageRequests(true);
  CancelReplacementDownload();
  Error::SetRecordsEnabled(0);
  GetInstallerEngine().ReleaseFileList();
  LaunchOnShutdown();
  InstallerUI::StopSlideshowMovie();
  SoundShutdown();
  InstallerUI::ClearPage();
  ResourceCache::ClearFonts();
  ResourceCache::ClearImages();
  ResourceCache::ClearFiles();
  // The registry emulation holds what the next run relies on (the install folder of this install,
  // for one); a write that failed must not pass unnoticed.
  if (!SRegFlush()) {
    const std::vector<InstallerStatus> results{
        InstallerStatus::MakeError("The installer's settings could not be written to the preference files.")};
    (void)ShowMessages(results, "Sorry, the installer was unable to save its settings.", "&OK", nullptr, 1);
  }
  // The deletion enters no link on its way, so the folder is listed by its real path; it is this
  // run's own folder, made fresh and private. Its lock file goes first: the lock itself is held
  // until the process ends.
  const std::string& temp = GetTempDataFolder();
  if (!temp.empty()) {
    if (char* real = ::realpath(PathToPosix(temp).c_str(), nullptr)) {
      (void)InstallerDeleteAtExit(GetTempDataFolderLockPath(real).c_str());  // always OK
      ListFolderForDeletion(real);
      std::free(real);
    }
  }
  // Last: every archive is closed by now, and the partial files save their bits as they close.
  Streaming::StreamingShutdown();
  FinishUsageReport();
}

}  // namespace Corvanta::Installer
