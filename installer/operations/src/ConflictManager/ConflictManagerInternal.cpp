// Path helpers of the conflict manager and the type of an object on disk.
#include "ConflictManager/ConflictManagerInternal.h"

#include <sys/stat.h>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer::ConflictManagerInternal {

ConflictManager::ObjectType GetObjectTypeOnDisk(const std::string& path, bool* isLink) {
  using Type = ConflictManager::ObjectType;
  if (isLink) *isLink = false;
  // Asked through the file layer first, so that test layers see the request; the link test is the
  // file system's own, since the layer's type query follows links.
  const uint32_t type = File::GetFileType(path.c_str());
  struct stat st;
  if (::lstat(PathToPosix(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (isLink) *isLink = true;
    if (type == File::kTypeNone) return Type::File;  // dangling: the link itself is in the way
  }
  return type == File::kTypeDirectory ? Type::Folder : type == File::kTypeFile ? Type::File : Type::None;
}

std::string NormalizePath(const char* path) { return PathTrimTrailingSeparators(PathToWindows(path ? path : "")); }

std::string FolderPart(const std::string& key) {
  const size_t separator = key.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : key.substr(0, separator + 1);
}

std::string LastComponent(const std::string& key) {
  const size_t separator = key.find_last_of("\\/");
  return separator == std::string::npos ? key : key.substr(separator + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && String::EqualNoCase(a.c_str(), b.c_str());
}

InstallerStatus ErrorResult(std::string message) {
  return InstallerStatus(InstallerStatus::kError, std::move(message), InstallerStatus::NoAction);
}

}  // namespace Corvanta::Installer::ConflictManagerInternal
