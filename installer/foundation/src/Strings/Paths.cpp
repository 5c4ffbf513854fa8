// The two path forms and the parts of a path that do not need the file system's answer.
#include <algorithm>
#include <string>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {

std::string PathTrimTrailingSeparators(std::string path) {
  size_t end = path.find_last_not_of("\\/");
  path.resize(end == std::string::npos ? 0 : end + 1);
  return path;
}

std::string PathToPosix(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string PathToWindows(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string PathGetRoot(std::string path) {
  std::string posix = PathToPosix(std::move(path));
  uint32_t length = File::GetRootLength(posix.c_str());
  if (length < 1 || length > posix.size()) return "<unknown>";
  posix.resize(length);
  return posix;
}

}  // namespace Corvanta::Installer
