#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus CloseRepackTarget::Create(FileOperation** place, const char* const* attributes) {
  return CreateIgnoringAttributes<CloseRepackTarget>(place, attributes);
}

// No repack target is made while the list is validated.
InstallerStatus CloseRepackTarget::Validate() { return InstallerStatus::OK; }

InstallerStatus CloseRepackTarget::CalculateDiskSpaceAndInstallDuration() {
  weight_ = 0.0f;
  diskSpace_ = 0;
  return Release();
}

InstallerStatus CloseRepackTarget::ConflictCheck() { return Release(); }
InstallerStatus CloseRepackTarget::Preflight() { return Release(); }
InstallerStatus CloseRepackTarget::Execute() { return Release(); }
InstallerStatus CloseRepackTarget::Postflight() { return Release(); }

// No current target means its opening failed inside a non-fatal block: nothing to release.
InstallerStatus CloseRepackTarget::Release() {
  InstallerState& state = GetInstallerState();
  InstallerStatus released = state.GetCurrentRepackTarget() ? state.ReleaseRepackTarget() : InstallerStatus::OK;
  // The rollback restores the archive from its backup only while the name is set, so a release
  // that failed keeps it.
  if (!IsError(released)) state.writeCacheBackupPath.clear();
  return released;
}

}  // namespace Corvanta::Installer
