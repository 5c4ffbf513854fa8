#include "Corvanta/Installer/Operations/Scopes.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus OpenPass::Create(FileOperation** place, const char* const* attributes) {
  return CreateWithoutAttributes<OpenPass>(place, attributes, "OpenPass::Create");
}

// Every phase counts the passes from 0 again, so each pass has the same number in every phase.
InstallerStatus OpenPass::NextPass() {
  ++GetInstallerState().passNumber;
  return InstallerStatus::OK;
}

InstallerStatus OpenPass::Validate() { return NextPass(); }
InstallerStatus OpenPass::CalculateDiskSpaceAndInstallDuration() { return NextPass(); }
InstallerStatus OpenPass::ConflictCheck() { return NextPass(); }
InstallerStatus OpenPass::Preflight() { return NextPass(); }
InstallerStatus OpenPass::Execute() { return NextPass(); }
InstallerStatus OpenPass::Postflight() { return NextPass(); }

}  // namespace Corvanta::Installer
