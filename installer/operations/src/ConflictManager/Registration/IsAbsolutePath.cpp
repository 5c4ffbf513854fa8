// The form check of every registered path.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

// Accepts a path only if it has a root.
InstallerStatus IsAbsolutePath(const char* path) {
  const std::string text = path ? path : "";
  // The added separator lets a root written without one pass, such as the empty path that
  // FindObjectsRecursive lists as "/".
  if (File::GetRootLength((text + '\\').c_str()) != 0) return InstallerStatus::OK;
  return ConflictManagerInternal::ErrorResult(FormatLocalizedString(
      "{File%sNotFound} {ContactTechSupport} (IsAbsolutePath/path is not absolute)", PathToPosix(text).c_str()));
}

}  // namespace Corvanta::Installer
