// Whether an installer archive is one that must be copied off its medium before use.
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Volumes.h"

namespace Corvanta::Installer {

bool IsMissingOrOnDisc(const char* path) {
  if (!File::IsFile(path ? path : "")) return true;
  return IsPathOnDisc(PathToPosix(path).c_str());
}

}  // namespace Corvanta::Installer
