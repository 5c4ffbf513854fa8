// Test hooks of the system's authorisation provider.
#pragma once
#include <string>
#include <vector>

namespace Corvanta::Platform::Testing {

// Makes the system's provider take the pkexec route also as root, with the pkexec found in these
// folders in place of the system's; an empty list restores the system's folders and root's direct
// start.
void UsePkexecFrom(std::vector<std::string> folders);

}  // namespace Corvanta::Platform::Testing
