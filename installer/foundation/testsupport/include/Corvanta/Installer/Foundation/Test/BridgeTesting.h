// Test hooks of the bridge.
#pragma once

namespace Corvanta::Installer::Testing {

// Releases the instance name this process registered and lets the single-instance guard look again.
void ResetInstanceCheck();

}  // namespace Corvanta::Installer::Testing
