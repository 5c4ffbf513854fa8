// Judging a folder chosen as the install folder.
#include <cstring>

#include "Corvanta/File.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/String.h"
#include "InstalledProduct/FolderProbes.h"

namespace Corvanta::Installer {
namespace {

// The candidate (file-system form) is the earlier installation's folder or lies below it. The
// separator takes part in the comparison, so a sibling that only begins with the same letters is
// not inside. An undefined key expands to "{OriginalInstallPath}", which no absolute path begins with.
bool InsideEarlierInstall(const std::string& candidate) {
  std::string earlier = Symbols.Expand("{OriginalInstallPath}");
  if (earlier.empty()) return false;
  // Either separator may end the stored folder; appending '\' to one ending in '/' would leave
  // "//", which no candidate matches.
  earlier = StringEnsureTrailingChar(PathToPosix(earlier), '/');
  std::string path = StringEnsureTrailingChar(candidate, '/');
  return String::CompareNoCaseN(path.c_str(), earlier.c_str(), earlier.size()) == 0;
}

}  // namespace

int32_t ValidateInstallFolder(const char* path, uint64_t requiredBytes, int32_t rule) {
  std::string posix = PathToPosix(path ? path : "");
  if (posix.find(';') != std::string::npos) return kFolderInvalidCharacters;
  if (posix.find('#') != std::string::npos) return kFolderInvalidCharacters;
  if (FolderProbes::FreeSpace(posix) < requiredBytes) return kFolderNotEnoughSpace;

  std::string nearest = PathToPosix(GetNearestExistingFolder(posix.c_str()));
  if (!CheckPathAccess(nearest.c_str(), kAccessWritable)) return kFolderNotWritable;
  if (FolderProbes::IsImmutable(nearest)) return kFolderNotWritable;

  bool exists = File::IsDirectory(posix.c_str());
  switch (rule) {
    case kFolderMustExist:
      return exists ? kFolderUsable : kFolderDoesNotExist;
    case kFolderMustNotExist:
      return exists ? kFolderExists : kFolderUsable;
    case kFolderNotInsideEarlier:
      return InsideEarlierInstall(posix) ? kFolderInsideEarlier : kFolderUsable;
    case kFolderNewAndNotInsideEarlier:
      if (exists) return kFolderExists;
      return InsideEarlierInstall(posix) ? kFolderInsideEarlier : kFolderUsable;
    default:
      return kFolderUsable;
  }
}

}  // namespace Corvanta::Installer
