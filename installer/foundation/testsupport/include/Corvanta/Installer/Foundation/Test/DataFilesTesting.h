// Test hooks of the data-file locator.
#pragma once

namespace Corvanta::Installer::Testing {

// The next GetTempDataFolder makes a new folder (under the TMPDIR of that moment).
void ForgetTempDataFolder();
// Case warnings are shown again.
void ResetSkipCaseWarnings();

}  // namespace Corvanta::Installer::Testing
