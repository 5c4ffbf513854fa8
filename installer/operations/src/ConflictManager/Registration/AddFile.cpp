// Registering a file that a pass writes.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;

namespace {

// Nothing is recorded below the key.
bool HasNoRecordBelow(ConflictManager::ObjectMap& objects, const std::string& key) {
  const std::string prefix = key + "\\";
  auto below = objects.lower_bound(prefix);
  return below == objects.end() || !String::PrefixEqualNoCase(below->first.c_str(), prefix.c_str(), prefix.size());
}

}  // namespace

InstallerStatus ConflictManager::AddFile(uint32_t pass, const char* path, const UninstallInfo* rule,
                                         const ConflictResolution& resolution, bool optional) {
  Lock::ScopedLock lock(mutex_);
  if (pass == 0) return ErrorResult("File operations must be wrapped inside a <pass> block. (ConflictManager::AddFile)");
  if (!rule) rule = &UninstallInfo::kNormal;
  const std::string file = PathToWindows(path ? path : "");  // trailing separators stay
  InstallerStatus result = IsAbsolutePath(file.c_str());
  if (result.level >= InstallerStatus::kError) return result;
  result.Merge(CreateFoldersForPath(pass, FolderPart(file), rule, nullptr));
  if (result.level >= InstallerStatus::kError) return result;

  MapEntry& entry = FindOrCreateObject(pass, file);
  result.Merge(CheckCasePair(entry.first));
  if (result.level >= InstallerStatus::kError) return result;
  Object& object = entry.second;
  // A refused file leaves its entry as it found it: nothing of it is made, committed or deleted.
  const PassEntry before = object.passes[pass];
  if (!optional) ClearOptional(object);
  AssignTemporaryName(entry, ".temp");
  if (BuildPathAtPass(pass, object).size() > kMaxPathLength) {
    RestoreEntry(entry, pass, before);
    return ErrorResult(FormatLocalizedString("{PathTooLong}"));
  }

  PassEntry& current = object.passes[pass];
  const std::string shown = PathToPosix(file);
  switch (current.state) {
    case State::Absent:
      current.state = State::NewFile;
      current.uninstall = rule;
      break;
    case State::DeletedFile:
      current.state = State::ReplacedFile;
      current.uninstall = rule;
      break;
    case State::ExistingFile:
      current.state = State::ReplacedFile;
      current.uninstall = rule;
      // What an unfinished earlier run of the install placed is the install's own: its user has
      // agreed to that run's strategy already.
      result.Merge(ConflictResolution::ReplaceFile(
          IsAdoptedKey(entry.first) ? ConflictResolution::kReplace : resolution, file, object.locked));
      break;
    case State::DeletedFolder:
      current.state = State::FileOverFolder;
      current.uninstall = rule;
      break;
    case State::NewFile:
    case State::ReplacedFile:
    case State::FileOverFolder:
      break;  // registered before in this pass: the first rule stays
    case State::ExistingFolder:
      // A symbolic link to a folder stands for the folder so that paths through it work; a file
      // written at the link's own name (a shortcut installed again) replaces the link, never the
      // folder it leads to, as long as nothing was registered through it.
      if (links_.count(entry.first) && HasNoRecordBelow(objects_, entry.first)) {
        current.state = State::ReplacedFile;
        current.uninstall = rule;
        result.Merge(ConflictResolution::ReplaceFile(resolution, file, object.locked));
        break;
      }
      [[fallthrough]];
    case State::FolderOverFile:
    case State::NewFolder:
      result.Merge(ErrorResult(FormatLocalizedString("{CouldntCreateFile%s} ", shown.c_str()) +
                               FormatLocalizedString("{Folder%sAlreadyExists} (ConflictManager::AddFile)",
                                                     LastComponent(shown).c_str())));
      break;
  }
  if (result.level >= InstallerStatus::kError) {
    RestoreEntry(entry, pass, before);
    return result;
  }
  // The first registration that makes the file keeps what it found, for the file's withdrawal
  // when its data never arrive.
  if (!MakesObject(before.state) && MakesObject(current.state))
    madeFiles_.emplace(std::make_pair(&object, pass), MadeFile{&entry, before});
  // A second registration of the file in its pass: it may expect the file to be there.
  const auto made = madeFiles_.find(std::make_pair(&object, pass));
  if (made != madeFiles_.end() && ++made->second.registrations > 1) made->second.writerMakes = false;
  return result;
}

InstallerStatus ConflictManager::AddFileOrWarn(uint32_t pass, const char* path, const UninstallInfo* rule,
                                               const ConflictResolution& resolution, bool optional) {
  InstallerStatus result = AddFile(pass, path, rule, resolution, optional);
  if (optional && result.level >= InstallerStatus::kError) {
    result.level = InstallerStatus::kWarning;
    result.action = InstallerStatus::NoAction;
  }
  return result;
}

}  // namespace Corvanta::Installer
