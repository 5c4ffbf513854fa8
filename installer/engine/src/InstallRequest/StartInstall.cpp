// The install request: from the user's decision (or an automatic install) to a running install
// thread. Every way out of it but the thread's start clears the engine's busy flag.
#include <pthread.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/Engine/InstallRequest.h"
#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/CommitJournal.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "InstallRun/InstallRunInternal.h"

namespace Corvanta::Installer {
namespace {

void RunInstallThread(void*) {
  // Named, so that the install thread can be told apart in a process listing and a trace.
  (void)pthread_setname_np(pthread_self(), "install");
  (void)InstallThread();
}

// Ends the request unless the install thread has taken it over, also when an exception leaves.
class Request {
 public:
  explicit Request(InstallerEngine& engine) : engine_(engine) { engine_.SetBusy(true); }
  ~Request() {
    if (handedOver_) return;
    ConsumeCancelledFolderChoice();
    engine_.SetBusy(false);
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  void HandOver() { handedOver_ = true; }

 private:
  InstallerEngine& engine_;
  bool handedOver_ = false;
};

// The install folder of the request: the earlier installation's when the product or the folder
// choice defined one, else the one start-up or the automatic install chose. An undefined key
// would expand to its own name, which is no folder at all.
std::string RequestFolder() {
  if (Symbols.HasSymbol("OriginalInstallPath")) return Symbols.Expand("{OriginalInstallPath}");
  const std::string& chosen = GetInstallerState().installFolder;
  return chosen.empty() ? GetAutostartPath() : chosen;
}

void SetInstallFolder(const std::string& folder) {
  InstallerState& state = GetInstallerState();
  state.installFolder = folder;
  state.uninstallRegistryKey = InstallerGetUninstallFolder();
}

// The base product's folder for an add-on that installs into it; false when it was refused (the
// folder check has said why) or cannot be read.
bool UseBaseInstallFolder() {
  const std::string spec = InstallerProductData.Expand("{BaseInstallRegistryKey}");
  const std::string folder = ReadRegistryPathFromSpec(spec.c_str(), kRegistryRootLocalMachine);
  if (folder.empty()) {
    // Without the base product's folder the add-on has nowhere to go: never "\", the root.
    Internal::PlayFailureSound();
    (void)Internal::ShowWithOK({InstallerStatus::MakeError(FormatLocalizedString(
                                   "The folder of the base installation could not be read from %s. "
                                   "(InstallerEngine::StartInstall)",
                                   spec.c_str()))},
                               "{InstallFailed}");
    return false;
  }
  if (FindInstall(StringEnsureTrailingChar(folder, '\\').c_str(), nullptr, false)) return true;
  Internal::PlayFailureSound();
  return false;
}

// The same folder by its text (ignoring case and "..", as the installer's records do) or, both
// existing, by its identity (one of them named through a link).
bool IsSameFolder(const std::string& a, const std::string& b) {
  if (IsPathUnder(a.c_str(), b.c_str(), false) && IsPathUnder(b.c_str(), a.c_str(), false)) return true;
  struct stat first {}, second {};
  return ::stat(PathToPosix(a).c_str(), &first) == 0 && ::stat(PathToPosix(b).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The file list took its update branch on the earlier install that detection found where the
// product's registry value points; the update patches that install in place. Into any other
// folder it would write a part of an install over nothing, and report it done.
InstallerStatus CheckUpdateFolder() {
  if (!TheConditions.IsSet("G2Installed")) return InstallerStatus::OK;
  const std::string earlier = GetEarlierInstallFolder();
  const std::string& folder = GetInstallerState().installFolder;
  if (earlier.empty() || IsSameFolder(earlier, folder)) return InstallerStatus::OK;
  return InstallerStatus::MakeError(FormatLocalizedString(
      "%s is installed in %s; the update installs over that installation and cannot go into %s. "
      "(InstallerEngine::StartInstall)",
      InstallerProductData.Expand("{DisplayProductName}").c_str(), PathToPosix(earlier).c_str(),
      PathToPosix(folder).c_str()));
}

std::vector<InstallerStatus> ErrorsOf(const std::vector<InstallerStatus>& statuses) {
  std::vector<InstallerStatus> errors;
  for (const InstallerStatus& status : statuses)
    if (IsError(status)) errors.push_back(status);
  return errors;
}

// Where the install really goes: a symbolic link on the way to the install folder (the folder
// itself, one above it) is resolved once, before anything looks at the folder, so that the
// recovery, the record, the commit's renames, its journal and its creation record all work in the
// one real folder, and the journal is flushed where the renames happen. The part that does not
// exist yet stays as it is.
void ResolveInstallFolder() {
  const std::string& folder = GetInstallerState().installFolder;
  if (folder.empty()) return;
  std::string resolved(PATH_MAX + 1, '\0');
  if (!File::GetAbsolutePath(PathToPosix(folder).c_str(), resolved.data(), uint32_t(resolved.size()), true)) return;
  resolved.resize(std::strlen(resolved.c_str()));
  std::string windows = PathToWindows(PathTrimTrailingSeparators(resolved));
  if (folder.back() == '\\' || folder.back() == '/') windows += '\\';
  if (windows != folder) SetInstallFolder(windows);
}

// The conflict check and the pre-creation, after a commit that an earlier run left unfinished has
// been completed or undone: until then the install folder is not what the record would find.
std::vector<InstallerStatus> CheckAndCreate() {
  std::vector<InstallerStatus> statuses;
  ResolveInstallFolder();
  InstallerStatus recovered = RecoverUnfinishedCommit(GetInstallerState().installFolder);
  if (IsError(recovered)) {
    statuses.push_back(recovered);
    return statuses;
  }
  // A run killed while it wrote the install log leaves the log's temporary file.
  if (const std::string log = GetLogFileName(); !log.empty()) GetInstallLog().DiscardUnfinishedWrite(log);
  (void)GetFileOperationList().CheckForConflicts(statuses);  // its failures are among the statuses
  if (ErrorsOf(statuses).empty()) (void)ConflictManager::Get().CreateAllObjects(statuses);
  return statuses;
}

}  // namespace

void StartInstall(std::string_view conditions) {
  InstallerEngine& engine = GetInstallerEngine();
  if (engine.IsInstallRunning()) return;
  Request request(engine);
  SetInstallOutcome(InstallOutcome::kFailed);  // every early end but the ones named below
  SetConditionsFromList(conditions);

  if (TheConditions.IsSet("OptionsChanged") || !TheConditions.IsSet("FileListFirstTimeLoaded")) {
    InstallerStatus status = LoadFileList();
    if (IsError(status)) {
      Internal::PlayFailureSound();
      (void)Internal::ShowWithOK({status}, "{InstallerCouldntInitialize}");
      (void)OnInstallFinished();
      return;
    }
    TheConditions.SetCondition("OptionsChanged", false);
    TheConditions.SetCondition("FileListFirstTimeLoaded", true);
  }

  // No licence, no install: a licence that cannot be shown is said, not passed over in silence.
  InstallerStatus licence = ShowEULA();
  if (IsError(licence)) {
    Internal::PlayFailureSound();
    (void)Internal::ShowWithOK({licence}, "{InstallFailed}");
    return;
  }
  if (!engine.IsEULAAgreed() || engine.IsStopRequested()) {
    SetInstallOutcome(engine.IsEULAAgreed() ? InstallOutcome::kStopped : InstallOutcome::kDeclined);
    return;
  }

  const std::string folder = RequestFolder();
  if (folder.empty()) return;
  SetInstallFolder(folder);
  if (engine.IsStopRequested()) {
    SetInstallOutcome(InstallOutcome::kStopped);
    return;
  }

  const std::string& autostartFolder = GetAutostartPath();
  if (!autostartFolder.empty() && !FindInstall(autostartFolder.c_str(), nullptr, true)) return;
  if (IsAutostartInstall() && autostartFolder.empty()) {
    engine.SetModalFolderChoice(true);
    ChooseInstallFolder(false);  // no page command waits on this sheet
    engine.SetModalFolderChoice(false);
    // A cancelled sheet ends the request as an empty folder does.
    if (GetInstallerState().installFolder.empty() || engine.IsStopRequested()) {
      SetInstallOutcome(InstallOutcome::kStopped);
      (void)OnInstallFinished();
      return;
    }
  }
  if (TheConditions.IsSet("SetInstallPathToBaseReg") && InstallerProductData.HasSymbol("BaseInstallRegistryKey") &&
      !UseBaseInstallFolder())
    return;

  if (const InstallerStatus update = CheckUpdateFolder(); IsError(update)) {
    Internal::PlayFailureSound();
    (void)Internal::ShowWithOK({update}, "{InstallFailed}");
    (void)OnInstallFinished();
    return;
  }

  const std::vector<InstallerStatus> statuses = CheckAndCreate();
  const std::vector<InstallerStatus> errors = ErrorsOf(statuses);
  if (!errors.empty()) {
    Internal::PlayFailureSound();
    (void)Internal::ShowWithOK(errors, "{InstallFailed}");
    (void)OnInstallFinished();  // its rollback removes what the pre-creation made
    return;
  }
  if (!statuses.empty() &&
      ShowMessages(statuses, Internal::Localized("{ConflictWarning}").c_str(), Internal::Localized("{Install}").c_str(),
                   Internal::Localized("{Cancel}").c_str(), SheetPresenter::kFirstButton) != SheetPresenter::kFirstButton) {
    SetInstallOutcome(InstallOutcome::kStopped);
    (void)OnInstallFinished();
    return;
  }

  if (const std::string log = GetLogFileName(); !log.empty())
    (void)GetInstallLog().ReadExistingInstallLog(log);  // a log that cannot be read is started afresh
  request.HandOver();
  // From here the install thread runs: the page shows only the arrow cursor until a reset.
  engine.SetInstallStarted(true);
  InstallerBeginThread(RunInstallThread, nullptr);
}

}  // namespace Corvanta::Installer
