#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

InstallerStatus InstallerState::ReleaseRepackTarget() {
  RepackTarget* target = repackTarget_;
  repackTarget_ = nullptr;  // forgotten whatever the release answers: it deletes the target
  if (!target) return InstallerStatus::OK;
  return target->ReleaseTarget();
}

}  // namespace Corvanta::Installer
