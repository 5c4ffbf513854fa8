// Symbolic links to folders on the way to what the install registers. Inside the install folder
// a link to a folder outside it would let a registration reach, write over or delete the objects
// of a folder that the install does not own and whose contents its conflict rules never saw; such
// a registration is refused before anything changes. Links that stay inside, and links outside
// the install folder (a desktop that is a link), are paths like any other.
#include <cstdlib>

#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;

namespace {

// The real path ('/' form) of what exists at the path; "" when it cannot be resolved.
std::string RealPath(const std::string& path) {
  char* real = ::realpath(PathToPosix(path).c_str(), nullptr);
  if (!real) return "";
  std::string resolved = real;
  std::free(real);
  return resolved;
}

// The path is the folder or lies inside it (both in one form, without trailing separators).
bool IsInside(const std::string& path, const std::string& folder, char separator) {
  if (folder.empty() || path.size() < folder.size()) return false;
  if (!String::PrefixEqualNoCase(path.c_str(), folder.c_str(), folder.size())) return false;
  return path.size() == folder.size() || path[folder.size()] == separator || folder.back() == separator;
}

}  // namespace

InstallerStatus ConflictManager::CheckLinkOnTheWay(const std::string& key) {
  Lock::ScopedLock lock(mutex_);
  const std::string installFolder = NormalizePath(GetInstallerState().installFolder.c_str());
  if (!links_.count(key) || !IsInside(key, installFolder, '\\') || key.size() == installFolder.size())
    return InstallerStatus::OK;
  const std::string target = RealPath(key), realFolder = RealPath(installFolder);
  if (target.empty() || realFolder.empty() || IsInside(target, realFolder, '/')) return InstallerStatus::OK;
  return ErrorResult(FormatString(
      "The folder \"%s\" of the install is a symbolic link to \"%s\", outside the install folder \"%s\"; the "
      "installer does not write through it. Replace the link by a folder, or choose another install folder. "
      "(ConflictManager::CheckLinkOnTheWay)",
      PathToPosix(key).c_str(), target.c_str(), PathToPosix(installFolder).c_str()));
}

InstallerStatus ConflictManager::CheckLinksAbove(const std::string& key) {
  Lock::ScopedLock lock(mutex_);
  const size_t root = File::GetRootLength(key.c_str());
  for (std::string folder = PathTrimTrailingSeparators(PathToWindows(FolderPart(key))); folder.size() > root;
       folder = PathTrimTrailingSeparators(PathToWindows(FolderPart(folder)))) {
    const InstallerStatus link = CheckLinkOnTheWay(folder);
    if (link.level >= InstallerStatus::kError) return link;
  }
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
