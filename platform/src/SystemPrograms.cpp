/*
 * Finds a program by trying its name in each given folder in order, so an earlier folder wins.
 */
#include "SystemPrograms.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Corvanta::Platform {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  // Folders can pass X_OK as well, hence the test for a regular file.
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindSystemProgram(const char* name, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    std::string path = folder + "/" + name;
    if (IsExecutableFile(path)) return path;
  }
  return "";
}

}  // namespace Corvanta::Platform
