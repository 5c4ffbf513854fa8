// Registering a folder that a pass makes or keeps.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;

InstallerStatus ConflictManager::AddFolder(uint32_t pass, const char* path, const UninstallInfo* rule,
                                           const ConflictResolution& resolution, bool optional, bool grantEveryone) {
  Lock::ScopedLock lock(mutex_);
  if (pass == 0) return ErrorResult("File operations must be wrapped inside a <pass> block. (ConflictManager::AddFolder)");
  const std::string folder = NormalizePath(path);
  InstallerStatus result = IsAbsolutePath(folder.c_str());
  if (result.level >= InstallerStatus::kError) return result;
  const ObjectType typeBefore = GetObjectTypeAfterPass(pass, folder.c_str());

  // A refused folder leaves its own entry, and the contents its strategy marked, as they were.
  MapEntry& entry = FindOrCreateObject(pass, folder);
  const PassEntry before = entry.second.passes[pass];
  std::vector<MarkedEntry> marked;
  markedContents_ = &marked;
  auto refuse = [&](InstallerStatus status) REQUIRES(mutex_) {
    markedContents_ = nullptr;
    for (auto mark = marked.rbegin(); mark != marked.rend(); ++mark) mark->object->passes[mark->pass].state = mark->state;
    RestoreEntry(entry, pass, before);
    return status;
  };

  result.Merge(CreateFoldersForPath(pass, folder, rule, nullptr));
  if (result.level >= InstallerStatus::kError) return refuse(result);
  Object& object = entry.second;
  if (!optional) ClearOptional(object);
  for (Object* record = &object; record; record = record->parent) record->grantEveryone = grantEveryone;
  if (BuildPathAtPass(pass, object).size() > kMaxPathLength) return refuse(ErrorResult(FormatLocalizedString("{PathTooLong}")));
  // A folder that an unfinished earlier run of the install made holds that run's objects, which
  // this run registers again: its strategy has nothing of anyone else's to judge.
  if (typeBefore == ObjectType::Folder && !IsAdoptedKey(entry.first))
    result.Merge(ResolveConflictsAgainstFolderContents(pass, folder, resolution, true));
  if (result.level >= InstallerStatus::kError) return refuse(result);
  markedContents_ = nullptr;
  return result;
}

InstallerStatus ConflictManager::AddFolderOrWarn(uint32_t pass, const char* path, const UninstallInfo* rule,
                                                 const ConflictResolution& resolution, bool optional,
                                                 bool grantEveryone) {
  InstallerStatus result = AddFolder(pass, path, rule, resolution, optional, grantEveryone);
  if (optional && result.level >= InstallerStatus::kError) {
    result.level = InstallerStatus::kWarning;
    result.action = InstallerStatus::NoAction;
  }
  return result;
}

}  // namespace Corvanta::Installer
