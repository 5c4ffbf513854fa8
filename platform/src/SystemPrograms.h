// The system's own programs (xdg-open, pkexec, eject, ...): found only in the system's program
// folders, never through PATH, which the user's environment could point anywhere.
#pragma once
#include <string>
#include <vector>

namespace Corvanta::Platform {

// The folders a system program is looked for in when no test hook names others.
inline const std::vector<std::string> kSystemProgramFolders = {"/usr/bin", "/bin"};

// A regular file that we may execute.
bool IsExecutableFile(const std::string& path);

// The first folder's name that is an executable file; empty when none is.
std::string FindSystemProgram(const char* name, const std::vector<std::string>& folders);

}  // namespace Corvanta::Platform
