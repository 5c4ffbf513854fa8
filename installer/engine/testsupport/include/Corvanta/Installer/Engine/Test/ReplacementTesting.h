// Test hooks of the replacement installers.
#pragma once

namespace Corvanta::Installer::Testing {

// Forgets the chosen replacement and the log path, for a second start-up in one process.
void ResetReplacementState();
// Whether a replacement installer has been chosen to run at the end.
bool ReplacementChosen();

}  // namespace Corvanta::Installer::Testing
