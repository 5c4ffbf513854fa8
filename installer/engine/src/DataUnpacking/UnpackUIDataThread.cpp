#include <mutex>

#include "Corvanta/Installer/Engine/DataUnpacking.h"
#include "Corvanta/Installer/Engine/Test/DataUnpackingTesting.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Installer {
namespace {

// The unpack's result, written by its thread and read by the install thread.
struct UnpackResult {
  std::mutex mutex;
  InstallerStatus status;  // guarded by mutex
};

UnpackResult& Result() {
  static UnpackResult result;
  return result;
}

}  // namespace

bool StartUIDataUnpack() {
  InstallerEngine& engine = GetInstallerEngine();
  if (engine.GetUnpackState() != EngineService::kUnpackNotStarted) return false;
  (void)DataFileMap::Get();  // the map must exist for Rebuild to add the main archive to it
  DataFileMap::Rebuild();
  // Marked here, on the main thread, before the thread exists: an install thread started right
  // after the licence must find the unpack running, not yet to come, or it would not wait for it.
  engine.SetUnpackState(EngineService::kUnpackRunning);
  InstallerBeginThread(UnpackUIDataThread, nullptr);
  return true;
}

void UnpackUIDataThread(void*) {
  InstallerEngine& engine = GetInstallerEngine();
  engine.SetUnpackState(EngineService::kUnpackRunning);
  const InstallerStatus status = UnpackInstallCDFolder("Unpack", kUIArchiveMain, 0);
  // The unpacked files are the installer's data for the install to come: a failure must not pass
  // unseen, whatever later finds a file missing.
  if (IsError(status))
    (void)ShowMessages({status}, FormatLocalizedString("{UnableToLoadData}").c_str(),
                       FormatLocalizedString("{OK}").c_str(), nullptr, 1);
  {
    UnpackResult& result = Result();
    std::lock_guard<std::mutex> hold(result.mutex);
    result.status = status;
  }
  engine.SetUnpackState(EngineService::kUnpackFinished);
}

InstallerStatus WaitForUIDataUnpack() {
  while (GetInstallerEngine().GetUnpackState() == EngineService::kUnpackRunning) Thread::SleepMs(10);
  return GetUIDataUnpackResult();
}

InstallerStatus GetUIDataUnpackResult() {
  UnpackResult& result = Result();
  std::lock_guard<std::mutex> hold(result.mutex);
  return result.status;
}

namespace Testing {

void ResetUIDataUnpack() {
  GetInstallerEngine().SetUnpackState(EngineService::kUnpackNotStarted);
  UnpackResult& result = Result();
  std::lock_guard<std::mutex> hold(result.mutex);
  result.status = InstallerStatus();
}

}  // namespace Testing
}  // namespace Corvanta::Installer
