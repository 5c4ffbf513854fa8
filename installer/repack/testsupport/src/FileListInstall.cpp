#include "Corvanta/Installer/Repack/Test/FileListInstall.h"

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/OperationServices.h"
#include "Corvanta/Installer/Repack/RepackServices.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Test {
namespace {

using Installer::ConflictManager;
using Installer::InstallerStatus;

// The installer's own folder, where archives of origin "installer" lie.
class InstallerFolder final : public Installer::StartupService {
 public:
  std::string GetBootstrapPath() override { return folder; }
  std::string folder;
};

InstallerFolder g_installerFolder;

std::string FolderKey(const std::string& posix) {
  std::string key = Installer::PathToWindows(posix);
  if (key.empty() || key.back() != '\\') key += '\\';
  return key;
}

void ResetProcessState() {
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  engine.ClearStatusQueue();
  engine.Reset();
  engine.SetPastPointOfNoReturn(false);
  ConflictManager::Get().Reset();
  Installer::InstallerState& state = Installer::GetInstallerState();
  state.Reset();
  state.installFolder.clear();
  state.targetPath.clear();
  state.sourcePath.clear();
  state.basePath.clear();
  state.passNumber = 0;
}

}  // namespace

FileListInstall::FileListInstall(const std::string& installFolder, const std::string& installerFolder)
    : installFolder_(installFolder) {
  Installer::InstallOperationServices();
  Installer::InstallRepackServices();
  ResetProcessState();
  g_installerFolder.folder = FolderKey(installerFolder);
  Installer::SetStartupService(&g_installerFolder);
  Installer::GetInstallerState().installFolder = FolderKey(installFolder);
  // The install run sets the pools up before its first phase, with its queue limits (without them
  // every graph waits for the queues to drain) and the dispatcher that keeps them running while
  // this thread builds graphs.
  Installer::InstallerJobController& jobs = Installer::GetInstallerJobController();
  previousLowLimit_ = jobs.GetLowLimit();
  previousHighLimit_ = jobs.GetHighLimit();
  if (!jobs.Setup() ||
      !jobs.SetQueueLimits(Installer::InstallerJobController::kInstallLowLimit,
                           Installer::InstallerJobController::kInstallHighLimit) ||
      !jobs.StartDispatcher())
    failedStep_ = "job controller";
}

FileListInstall::~FileListInstall() {
  if (created_ && !committed_) {
    std::vector<InstallerStatus> ignored;
    ConflictManager::Get().UncreateAllObjects(ignored);
  }
  list_.Clear();
  Installer::InstallerJobController& jobs = Installer::GetInstallerJobController();
  jobs.StopDispatcher();
  // They were valid when read, so they are taken back.
  (void)jobs.SetQueueLimits(previousLowLimit_, previousHighLimit_);
  ResetProcessState();
  Installer::SetStartupService(nullptr);
}

InstallerStatus FileListInstall::Load(const std::string& document) {
  return Installer::FileListParser::LoadFromMemory(document.data(), document.size(), list_);
}

bool FileListInstall::Fail(const char* step) {
  failedStep_ = step;
  if (created_ && !committed_) {
    // Whatever a stopped phase left running is finished before its files go.
    Installer::GetInstallerEngine().ClearStatusQueue();
    ConflictManager::Get().UncreateAllObjects(collected_);
    created_ = false;
  }
  return false;
}

bool FileListInstall::Run() {
  if (!failedStep_.empty()) return false;
  ConflictManager& record = ConflictManager::Get();
  const bool ran =
      Timed("validating", [&] { return list_.Validate(collected_); }) &&
      Timed("disk space",
            [&] {
              if (!list_.CalculateDiskSpaceAndInstallDurations(collected_)) return false;
              const InstallerStatus room = Installer::CheckFreeDiskSpace(
                  Installer::PathToWindows(installFolder_).c_str(), installFolder_.c_str(), "%s: %s free, %s needed",
                  uint64_t(list_.GetTotalDiskSpace()));
              if (!Installer::IsError(room)) return true;
              collected_.push_back(room);
              return false;
            }) &&
      Timed("conflict check", [&] { return list_.CheckForConflicts(collected_); }) &&
      Timed("pre-creation",
            [&] {
              created_ = true;  // what it made before a failure goes again
              return record.CreateAllObjects(collected_);
            }) &&
      Timed("preflight", [&] { return list_.Preflight(collected_); }) &&
      Timed("execute", [&] { return list_.Execute(collected_); }) &&
      Timed("commit", [&] {
        // A commit that failed has undone itself.
        committed_ = record.ResolveConflicts(collected_);
        if (!committed_) created_ = false;
        if (!committed_) return false;
        // As the install run tells them: the files left out.
        const std::vector<InstallerStatus> leftOut = record.GetWithdrawals();
        collected_.insert(collected_.end(), leftOut.begin(), leftOut.end());
        return true;
      });
  if (!ran) return false;
  Installer::GetInstallerEngine().SetPastPointOfNoReturn(true);
  const bool done = Timed("postflight", [&] { return list_.Postflight(collected_); });
  // As the install thread ends a committed install: its journal goes, so that the next install
  // into the folder can write its own.
  record.EndCommit(collected_);
  return done;
}

std::string FileListInstall::Report() const {
  std::string text = failedStep_.empty() ? "" : "stopped at " + failedStep_ + "\n";
  for (const InstallerStatus& status : collected_)
    text += (status.level == InstallerStatus::kError ? "ERROR " : "WARNING ") + status.message + "\n";
  return text;
}

}  // namespace Corvanta::Test
