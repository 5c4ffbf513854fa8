/*
 * Ties one install run together: it picks the job controller, clears the shared state between runs
 * and takes stop requests. Stop only raises a flag and wakes the controller; the wait loop reads
 * that flag, turns it into a cancel status and ends the jobs in flight.
 */
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallProgress.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/Progress.h"

namespace Corvanta::Installer {

InstallerEngine::InstallerEngine() : controller_(nullptr) {}

InstallerEngine::InstallerEngine(InstallerJobController& controller) : controller_(&controller) {}

InstallerEngine::~InstallerEngine() {
  if (agentLink_) agentLink_->Close();
}

// Falls back to the process-wide controller when none was passed in; the lookup happens here, so
// constructing an engine does not create that controller.
InstallerJobController& InstallerEngine::Controller() {
  return controller_ ? *controller_ : GetInstallerJobController();
}

void InstallerEngine::Reset() {
  EngineHooks& hooks = GetEngineHooks();
  hooks.ClearOneTimeConditions();
  GetProgressStack().Reset();
  hooks.ResetConflictManager();
  GetInstallerState().Reset();
  GetInstallLog().ClearInstallLog();
  if (fileList_) fileList_->Clear();
  stopRequested_.store(false, std::memory_order_release);
  errorSheetOpen_.store(false, std::memory_order_release);
  succeeded_.store(false, std::memory_order_release);
}

void InstallerEngine::ReleaseFileList() {
  if (fileList_) fileList_->Clear();
  GetInstallerState().Reset();
}

void InstallerEngine::SetFileList(std::unique_ptr<EngineFileList> list) { fileList_ = std::move(list); }

void InstallerEngine::Stop() {
  // From that point on a stop request is dropped: no flag is set and nobody is woken.
  if (IsPastPointOfNoReturn()) return;
  InstallProgress::DisableStop();
  stopRequested_.store(true, std::memory_order_release);
  // After the flag: a waiter woken now sees the request.
  Controller().Wake();
}

InstallerEngine& GetInstallerEngine() {
  static InstallerEngine engine;
  return engine;
}

InstallerStatus MakeCancel(const std::string& message) {
  return InstallerStatus(InstallerStatus::kCancel, message, InstallerStatus::NoAction);
}

}  // namespace Corvanta::Installer
