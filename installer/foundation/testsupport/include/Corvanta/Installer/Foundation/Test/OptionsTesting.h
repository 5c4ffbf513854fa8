// Test hooks of the command-line options.
#pragma once

namespace Corvanta::Installer::Testing {

// Forgets every option, the patch list and the parse, as at process start.
void ResetOptions();

}  // namespace Corvanta::Installer::Testing
