// The phases of an install run after the conflict check, with the commit between execute and
// postflight. The commit is the point of no return: what it moves into place is never undone.
#include <algorithm>
#include <string>
#include <vector>

#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/InstallProgress.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/Progress.h"
#include "Corvanta/String.h"
#include "InstallRun/InstallRunInternal.h"

namespace Corvanta::Installer {
namespace {

constexpr int kSweepDepth = 6;

// Leftovers of this run's temporary objects below the folder; only names the conflict manager
// recorded are touched, whatever else lies there.
void SweepTemporaryObjects(const std::string& folder) {
  for (const char* extension : {"temp", "Temporary", "Trash"})
    (void)DeleteTemporaryFolders(folder.c_str(), extension, kSweepDepth);  // always OK
}

// The earlier install folder when the file list or the folder choice defined one, else "": an
// undefined key would expand to its own name, a relative path.
std::string OriginalInstallPath() {
  return Symbols.HasSymbol("OriginalInstallPath") ? Symbols.Expand("{OriginalInstallPath}") : std::string();
}

bool Execute(InstallerEngine& engine, FileOperationList& list, std::vector<InstallerStatus>& messages) {
  InstallerState& state = GetInstallerState();
  InstallerJobController& controller = state.GetJobController();
  if (!controller.Setup() || !controller.SetQueueLimits(InstallerJobController::kInstallLowLimit,
                                                         InstallerJobController::kInstallHighLimit)) {
    messages.push_back(InstallerStatus::MakeError(
        FormatLocalizedString("Could not start the installer's worker threads. {ContactTechSupport} "
                              "(InstallerEngine::Install)")));
    return false;
  }
  // The pools go on with finished jobs' successors while this thread builds the next graphs; without
  // the dispatcher they only wait longer for this thread's next job wait.
  if (!controller.StartDispatcher())
    GetInstallLog().AppendLogLine("Could not start the job dispatcher; the jobs move on at each job wait");
  engine.SetJobsRunning(true);
  if (InstallerProductData.HasSymbol("SizeLimitForJob"))
    state.jobSizeLimit = uint32_t(std::max(0, LeadingNumber(InstallerProductData.Expand("{SizeLimitForJob}"))));
  const bool ok = list.Execute(messages);
  engine.SetJobsRunning(false);
  controller.StopDispatcher();
  return ok;
}

}  // namespace

bool Install(InstallerEngine& engine, std::vector<InstallerStatus>& messages) {
  ProgressStack& progress = GetProgressStack();
  FileOperationList& list = GetFileOperationList();

  progress.PushRange(0.0f, 0.02f);
  bool ok = list.Preflight(messages);
  progress.PopRange();
  if (!ok) return false;

  progress.PushRange(0.02f, 0.96f);
  ok = Execute(engine, list, messages);
  progress.PopRange();
  if (!ok) return false;

  if (!InstallerGetOption(kOptionNonDestructive).empty()) {
    engine.Stop();
    messages.emplace_back(InstallerStatus::kCancel,
                          "Installation completed successfully in non-destructive mode. All changes have been undone.",
                          InstallerStatus::NoAction);
    return false;
  }

  InstallProgress::DisableStop();
  engine.SetPastPointOfNoReturn(true);
  ConflictManager& manager = ConflictManager::Get();
  progress.PushRange(0.98f, 0.01f);
  WriteInstallLogBeforeCommit();
  ok = manager.ResolveConflicts(messages);
  if (ok) {
    // The files left out are what the user is told after a successful install.
    const std::vector<InstallerStatus> leftOut = manager.GetWithdrawals();
    messages.insert(messages.end(), leftOut.begin(), leftOut.end());
    progress.SetFraction(0.5f);
    manager.WriteReport();
    progress.SetFraction(1.0f);
  } else {
    engine.SetPastPointOfNoReturn(false);
  }
  progress.PopRange();
  if (!ok) return false;

  progress.PushRange(0.99f, 0.01f);
  if (!list.Postflight(messages)) {
    InstallerStatus warning(InstallerStatus::kWarning,
                            FormatLocalizedString("{FilesMayBeLeftBehind} (InstallerEngine::Install)"),
                            InstallerStatus::NoAction);
    GetInstallLog().LogStatus(warning);
    messages.push_back(warning);
    engine.SetPastPointOfNoReturn(false);
    progress.PopRange();
    return false;
  }
  const std::string original = OriginalInstallPath();
  const std::string& installFolder = GetInstallerState().installFolder;
  if (!original.empty()) SweepTemporaryObjects(original);
  if (!installFolder.empty() && !String::EqualNoCase(original.c_str(), installFolder.c_str()))
    SweepTemporaryObjects(installFolder);
  progress.PopRange();
  progress.SetFraction(1.0f);
  engine.SetPastPointOfNoReturn(false);
  return true;
}

}  // namespace Corvanta::Installer
