// Shared internals of the bridge.
#pragma once

namespace Corvanta::Installer::Internal {

// Gives the instance name up and lets the single-instance guard look again.
void ResetInstanceCheck();

}  // namespace Corvanta::Installer::Internal
