// Test hooks of the UI-data unpack.
#pragma once

namespace Corvanta::Installer::Testing {

// The unpack has not started and has no result (a later StartUIDataUnpack starts it again).
void ResetUIDataUnpack();

}  // namespace Corvanta::Installer::Testing
