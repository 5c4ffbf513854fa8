// Names that a folder holds in more than one letter case. The record treats them as one object;
// on a case-sensitive volume they are distinct, so an install that touches one is refused rather
// than replacing or deleting one of them at random.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;

namespace {

struct Listing {
  ConflictManager::PathSet seen;
  ConflictManager::PathSet twice;
};

uint8_t CollectName(const File::DirEntry* entry) {
  auto* listing = static_cast<Listing*>(entry->context);
  if (!listing->seen.insert(entry->name).second) listing->twice.insert(entry->name);
  return 1;
}

}  // namespace

const ConflictManager::PathSet& ConflictManager::CaseDuplicatesOf(const std::string& folderKey) {
  auto found = caseDuplicates_.find(folderKey);
  if (found != caseDuplicates_.end()) return found->second;
  Listing listing;
  // A folder that cannot be listed has no twins the install could tell apart anyway.
  (void)File::EnumerateDirectory(folderKey.empty() ? "/" : PathToPosix(folderKey).c_str(), &listing, CollectName, true);
  return caseDuplicates_.emplace(folderKey, std::move(listing.twice)).first->second;
}

InstallerStatus ConflictManager::CheckCasePair(const std::string& key) {
  auto found = objects_.find(key);
  if (found == objects_.end() || !found->second.parent) return InstallerStatus::OK;
  // Only folders that existed can hold twins; each is listed once, when the install first changes
  // something in it.
  if (found->second.parent->passes[0].state != ObjectState::ExistingFolder) return InstallerStatus::OK;
  if (!CaseDuplicatesOf(PathTrimTrailingSeparators(PathToWindows(FolderPart(key)))).count(LastComponent(key)))
    return InstallerStatus::OK;
  return ErrorResult(FormatLocalizedString(
      "The folder \"%s\" holds more than one object named \"%s\" in different letter case, and the install cannot "
      "tell which one it means. Rename or remove the others. (ConflictManager::CheckCasePair)",
      PathToPosix(PathTrimTrailingSeparators(FolderPart(key))).c_str(), LastComponent(key).c_str()));
}

}  // namespace Corvanta::Installer
