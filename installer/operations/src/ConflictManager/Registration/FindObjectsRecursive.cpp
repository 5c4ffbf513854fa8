// Recording everything that lies on disk inside a folder. The listing takes each entry as it is
// (lstat): a symbolic link is one object, and the scan never goes through it.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;

namespace {

// Brings the objects on disk below a folder into the record, so that code walking the record also
// meets what no registration has named. Each folder is listed in full into this struct first; then
// its files are recorded, then its subfolders, each followed by its own scan. An error at any
// level ends the whole scan, and the entries recorded until then stay.
struct Listing {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

uint8_t SortEntry(const File::DirEntry* entry) {
  auto* listing = static_cast<Listing*>(entry->context);
  (entry->isDirectory ? listing->folders : listing->files).push_back(entry->name);
  return 1;
}

}  // namespace

// The depth counts down by one per level and bounds the recursion. With depth 2 the folder and its
// direct subfolders are listed, and a folder one level further down arrives with depth 0 and is
// refused.
InstallerStatus ConflictManager::FindObjectsRecursive(uint32_t pass, const std::string& folderPath, int32_t depth) {
  Lock::ScopedLock lock(mutex_);
  if (depth < 1)
    return ErrorResult(FormatLocalizedString(
        "{ErrorDeletingFolder%s} {ContactTechSupport} (ConflictManager::FindObjectsRecursive/too deep)",
        PathToPosix(folderPath).c_str()));
  InstallerStatus result = IsAbsolutePath(folderPath.c_str());
  if (result.level >= InstallerStatus::kError) return result;
  MapEntry& folder = FindOrCreateObject(0, folderPath);
  // Pass 0 holds what was there before the install, so a folder that only the install makes has
  // nothing to list and the scan succeeds without recording.
  if (folder.second.passes[0].state != State::ExistingFolder || links_.count(folder.first)) return result;

  Listing listing;
  // The root folder has an empty path in this form; its children still come out right, as "\name".
  const std::string listed = folderPath.empty() ? std::string("/") : PathToPosix(folderPath);
  if (!File::EnumerateDirectory(listed.c_str(), &listing, SortEntry, true))
    return ErrorResult(FormatLocalizedString(
        "{ErrorDeletingFolder%s} {ContactTechSupport} (ConflictManager::FindObjectsRecursive/no folder)",
        PathToPosix(folderPath).c_str()));

  for (const std::string& name : listing.files) {
    const std::string child = folderPath + '\\' + name;
    MapEntry& entry = FindOrCreateObject(pass, child);
    result.Merge(CheckCasePair(entry.first));
    if (result.level >= InstallerStatus::kError) return result;
    // A link to a folder is listed as the link it is; its record knows it by its target.
    const bool linkedFolder = links_.count(entry.first) && entry.second.passes[0].state == State::ExistingFolder;
    // The name has just been listed, so a record that denies it was there contradicts the disk,
    // and the scan stops rather than go on with a wrong state.
    if (entry.second.passes[0].state != State::ExistingFile && !linkedFolder)
      return ErrorResult(FormatLocalizedString(
          "{ErrorDeletingFile%s} {ContactTechSupport} (ConflictManager::FindObjectsRecursive/phantom file)",
          PathToPosix(child).c_str()));
  }
  for (const std::string& name : listing.folders) {
    const std::string child = folderPath + '\\' + name;
    MapEntry& entry = FindOrCreateObject(pass, child);
    result.Merge(CheckCasePair(entry.first));
    if (result.level >= InstallerStatus::kError) return result;
    if (entry.second.passes[0].state != State::ExistingFolder)
      return ErrorResult(FormatLocalizedString(
          "{ErrorDeletingFolder%s} {ContactTechSupport} (ConflictManager::FindObjectsRecursive/phantom folder)",
          PathToPosix(child).c_str()));
    result.Merge(FindObjectsRecursive(pass, child, depth - 1));
    if (result.level >= InstallerStatus::kError) return result;
  }
  return result;
}

}  // namespace Corvanta::Installer
