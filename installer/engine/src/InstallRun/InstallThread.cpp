// The install thread: the progress display, the run, the result texts and sound, the rollback of
// a run that failed before its commit, the messages box, and the hand-over to the main thread.
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/Installer/Engine/DataUnpacking.h"
#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/InstallProgress.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "InstallRun/InstallRunInternal.h"

namespace Corvanta::Installer {
namespace {

constexpr uint64_t kSpaceAfterFailureBytes = 0x2800000;  // 40 MiB

void PlayOnMain(void* record) { (void)PlaySoundOnMain(static_cast<SoundOnMain*>(record)); }
void FinishOnMain(void*) { (void)OnInstallFinished(); }

void PostStatus(const char* key) { InstallProgress::PostStatus(Internal::Localized(key).c_str(), "", true); }

// A full disk is the likeliest cause of a failed run: say so when it is short of space.
void CheckSpaceAfterFailure(std::vector<InstallerStatus>& messages) {
  const std::string name = InstallerProductData.Expand("{DisplayProductName}");
  InstallerStatus space = CheckFreeDiskSpace(GetInstallerState().installFolder.c_str(), name.c_str(),
                                             "{DiskIsTooFullFor%s}", kSpaceAfterFailureBytes);
  if (space.level < InstallerStatus::kWarning) return;
  messages.push_back(space);
  GetInstallLog().LogStatus(space);
}

// The download failures behind the run's messages, in the order of the thread's record chain.
void AppendDownloadErrors(std::vector<InstallerStatus>& messages) {
  std::vector<Error::RecordCopy> records;
  if (!Error::CollectRecords(Error::GetRecords(), Error::kCategoryDownload, &records)) return;
  for (const Error::RecordCopy& record : records)
    messages.emplace_back(InstallerStatus::kError, record.text, InstallerStatus::NoAction);
}

// The phase loops stop the engine on every failure of their own, so the flag alone cannot tell a
// failed run from a stopped one: a run counts as stopped when the stop was asked for (by the user,
// a cancelled disc request, non-destructive mode) and nothing failed.
bool WasStopped(const InstallerEngine& engine, const std::vector<InstallerStatus>& messages) {
  if (!engine.IsStopRequested()) return false;
  for (const InstallerStatus& status : messages)
    if (status.level == InstallerStatus::kError) return false;
  return true;
}

}  // namespace

int32_t InstallThread() {
  InstallerEngine& engine = GetInstallerEngine();
  engine.SetBusy(true);
  const InstallerStatus unpacked = WaitForUIDataUnpack();
  ShowInstallProgressPage("");
  PostStatus("{PreparingToInstall}");

  std::vector<InstallerStatus> messages;
  bool succeeded = false;
  if (IsError(unpacked)) {
    // Without the installer's data the run does not start; the unpack has shown why.
    messages.push_back(MakeCancel(""));
  } else {
    succeeded = Install(engine, messages);
  }
  engine.SetSucceeded(succeeded);
  const bool stopped = !succeeded && WasStopped(engine, messages);
  SetInstallOutcome(succeeded ? InstallOutcome::kSucceeded : stopped ? InstallOutcome::kStopped : InstallOutcome::kFailed);
  std::string heading;
  if (succeeded) {
    heading = Internal::Localized("{InstalledWithWarnings}");
    NotifyInstallFinished(GetWindowTitle().c_str(), Internal::Localized("{InstallSuccessful}").c_str());
    if (InstallerStatus logged = FlushInstallLog(engine); logged.level >= InstallerStatus::kWarning)
      messages.push_back(logged);
    PostStatus("{InstallSuccessful}");
  } else {
    CheckSpaceAfterFailure(messages);
    heading = Internal::Localized("{CleaningUp}");
    InstallProgress::PostStatus(heading.c_str(), "", true);
    // After a commit this undoes nothing: the old objects are gone, so the conflict manager keeps
    // the new ones and the failure is only reported.
    ConflictManager::Get().UncreateAllObjects(messages);
    if (!stopped && !engine.IsQuiet()) {
      auto* sound = new SoundOnMain{Internal::kFailureSound, Internal::kFailureSoundVolume};
      InstallerRunOnMainThread(PlayOnMain, sound, true);
    }
    heading = Internal::Localized(stopped ? "{InstallStopped}" : "{InstallFailed}");
  }
  // The work after the commit is done, well or not: a later run no longer has it to do again.
  ConflictManager::Get().EndCommit(messages);

  if (!messages.empty()) {
    AppendDownloadErrors(messages);
    (void)ShowMessages(messages, heading.c_str(), Internal::Localized("{OK}").c_str(), nullptr,
                       SheetPresenter::kFirstButton);
  } else if (succeeded && !InstallerGetOption(kOptionErrors).empty()) {
    // Only a run that succeeded: a stopped one has nothing to show, and must not be logged as done.
    const std::vector<InstallerStatus> done = {
        InstallerStatus(InstallerStatus::kMessage, Internal::Localized("{InstallSuccessful}"), InstallerStatus::NoAction)};
    (void)Internal::ShowWithOK(done, "{Installer}");
  }
  // A controlling agent stands in for the user who would confirm the end of the run; its answer
  // changes nothing here.
  if (engine.IsAgentLinkActive()) (void)engine.AskAgent(!GetInstallerState().IsLaunchOnShutdownEnabled());

  engine.SetBusy(false);
  InstallerRunOnMainThread(FinishOnMain, nullptr, false);
  return 0;
}

}  // namespace Corvanta::Installer
