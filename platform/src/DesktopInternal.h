// Shared by the desktop's services: where their programs are looked for.
#pragma once
#include <string>
#include <vector>

namespace Corvanta::Platform {

// The folders of the test hook (Testing::UseDesktopProgramsFrom), else the system's.
std::vector<std::string> DesktopProgramFolders();

}  // namespace Corvanta::Platform
