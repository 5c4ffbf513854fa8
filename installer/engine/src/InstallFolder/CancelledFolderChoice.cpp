// A cancelled folder sheet stops the install request it was shown in, and only that one: the
// stop request it sets is withdrawn when that request ends, so that the next request is not
// ended silently after its licence sheet.
#include <atomic>

#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/State/Engine.h"
#include "InstallFolder/InstallFolderInternal.h"

namespace Corvanta::Installer {
namespace {
std::atomic<bool> stopFromCancel{false};  // the stop request that is set came from a cancel
}  // namespace

void Internal::StopForCancelledFolderChoice() {
  InstallerEngine& engine = GetInstallerEngine();
  if (engine.IsStopRequested()) return;  // someone else's stop: it is not ours to withdraw
  engine.Stop();
  stopFromCancel.store(engine.IsStopRequested());
}

bool ConsumeCancelledFolderChoice() {
  if (!stopFromCancel.exchange(false)) return false;
  GetInstallerEngine().ClearStopRequest();
  return true;
}

}  // namespace Corvanta::Installer
