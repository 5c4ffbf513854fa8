// Test hooks of start-up.
#pragma once
#include <string>

namespace Corvanta::Installer::Testing {

// Start-up takes this as the main application bundle's path; "" gives back the real one.
void SetMainBundlePath(const std::string& path);

}  // namespace Corvanta::Installer::Testing
