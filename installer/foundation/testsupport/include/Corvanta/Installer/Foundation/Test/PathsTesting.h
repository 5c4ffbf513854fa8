// Test hooks of the path functions.
#pragma once

namespace Corvanta::Installer::Testing {

// Forgets every recorded temporary name.
void ForgetTemporaryNames();

}  // namespace Corvanta::Installer::Testing
