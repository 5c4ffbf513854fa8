// The licence agreement. Its first sheet also starts the unpacking of the UI data, which the
// user's reading time covers.
#include <atomic>
#include <string>

#include "Corvanta/Installer/Bridge.h"
#include "Corvanta/Installer/DataFiles.h"
#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/InstallFolder.h"
#include "Corvanta/Installer/Services.h"
#include "Corvanta/Installer/Symbols.h"

namespace Corvanta::Installer {
namespace {
std::atomic<ThreadFunction> unpackThread{nullptr};

}  // namespace

void SetLicenceUnpackThread(ThreadFunction function) { unpackThread.store(function); }

void OnEULAResult(int32_t button) { GetInstallerEngine().SetEULAAgreed(button == 1); }

InstallerStatus ShowEULA() {
  InstallerStatus status;
  const std::string path = ResolveDataPath("EULA.html", status, true);
  if (IsError(status)) return status;  // no sheet; the earlier answer stands
  InstallerEngine& engine = GetInstallerEngine();
  if (engine.GetUnpackState() == EngineService::kUnpackNotStarted) {
    (void)DataFileMap::Get();  // made from the preload archive on first use
    DataFileMap::Rebuild();
    if (ThreadFunction function = unpackThread.load()) {
      // Marked before the thread runs, so that a second sheet shown before it got going starts none.
      engine.SetUnpackState(EngineService::kUnpackRunning);
      InstallerBeginThread(function, nullptr);
    }
  }
  const std::string agree = FormatLocalizedString("{Agree}");
  const std::string disagree = FormatLocalizedString("{Disagree}");
  InstallerShowRtfSheet(path.c_str(), agree.c_str(), disagree.c_str(), OnEULAResult, true);
  return status;
}

}  // namespace Corvanta::Installer
