// A folder's strategy applied to what is already in it, and the emptiness of a folder at a pass.
// A folder's contents are the run of keys that extend its key by '\' (the map's order keeps them
// together); nothing below a symbolic link is the folder's: the link goes, its target stays.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;

namespace {

// Applies a folder's conflict strategy to its contents and tells whether a folder is empty at a
// pass. Both methods first call FindObjectsRecursive, which adds what is on disk to the record,
// and then walk the keys below the folder, judging each by its state at the pass and skipping what
// lies below links. The strategy walk changes states, while the emptiness walk only reads them.
bool HasPrefix(const std::string& key, const std::string& prefix) {
  return key.size() >= prefix.size() && String::PrefixEqualNoCase(key.c_str(), prefix.c_str(), prefix.size());
}

std::string AlreadyInstalledMessage(const ConflictResolution& resolution) {
  if (!resolution.message.empty()) return resolution.message;
  return FormatLocalizedString("{%sAlreadyInstalled}", InstallerProductData.Expand("{DisplayProductName}").c_str());
}

}  // namespace

// Only the replace strategy scans and marks the contents; the others answer at once. DeleteFolder
// uses the same path to delete what a folder holds.
InstallerStatus ConflictManager::ResolveConflictsAgainstFolderContents(uint32_t pass, const std::string& folderPath,
                                                                       const ConflictResolution& resolution,
                                                                       bool warnAboutFolder) {
  Lock::ScopedLock lock(mutex_);
  const std::string shown = PathToPosix(folderPath);
  switch (resolution.strategy) {
    case ConflictResolution::already_installed:
      // The type before the pass is asked for because AddFolder has already registered the folder
      // in this pass, and its own registration must not count as a conflict.
      if (GetObjectTypeBeforePass(pass, folderPath.c_str()) != ObjectType::Folder) return InstallerStatus::OK;
      return ErrorResult(AlreadyInstalledMessage(resolution));
    case ConflictResolution::overlay_folders:
      return InstallerStatus::OK;
    case ConflictResolution::replace:
      break;
    default:  // warn
      if (GetObjectTypeBeforePass(pass, folderPath.c_str()) != ObjectType::Folder) return InstallerStatus::OK;
      return InstallerStatus::MakeWarning(resolution.message.empty()
                                              ? FormatLocalizedString("{Folder%sAlreadyExists}", shown.c_str())
                                              : resolution.message);
  }

  InstallerStatus result = FindObjectsRecursive(pass, folderPath, kScanDepth);
  if (result.level >= InstallerStatus::kError) return result;
  // The closing separator keeps the folder itself and its siblings out: for "\a\b" the prefix
  // "\a\b\" matches "\a\b\c" but neither "\a\b" nor "\a\bc".
  const std::string prefix = folderPath + '\\';
  std::string linkBelow;  // the contents of the last link met, which are not the folder's
  // When the folder is itself a link, the whole run is skipped and nothing is marked.
  if (links_.count(folderPath)) linkBelow = prefix;
  int32_t marked = 0;
  for (auto it = objects_.lower_bound(prefix); it != objects_.end() && HasPrefix(it->first, prefix); ++it) {
    if (!linkBelow.empty() && HasPrefix(it->first, linkBelow)) continue;
    Object& object = it->second;
    // A record may not reach this pass yet, so it is extended before its entry for the pass is
    // read.
    ExtendToPass(pass, object);
    PassEntry& current = object.passes[pass];
    const State state = current.state;
    switch (state) {
      case State::ExistingFile:
      case State::ExistingFolder:
        // AddFolder sets this list to put the earlier states back if it refuses the folder, so the
        // state must be noted before it is changed.
        if (markedContents_) markedContents_->push_back(MarkedEntry{&object, pass, state});
        current.state = state == State::ExistingFile ? State::DeletedFile : State::DeletedFolder;
        ++marked;
        break;
      case State::Absent:
      case State::DeletedFile:
      case State::DeletedFolder:
        break;
      case State::NewFile:
      case State::ReplacedFile:
      case State::FileOverFolder:
        // Entries marked before this point stay marked on return; AddFolder undoes them from its
        // list.
        return ErrorResult(FormatLocalizedString(
            "File \"%s\" is being created and deleted in the same pass. {ContactTechSupport} "
            "(ConflictManager::ResolveConflictsAgainstFolderContents)",
            PathToPosix(it->first).c_str()));
      case State::FolderOverFile:
      case State::NewFolder:
        return ErrorResult(FormatLocalizedString(
            "Folder \"%s\" is being created and deleted in the same pass. {ContactTechSupport} "
            "(ConflictManager::ResolveConflictsAgainstFolderContents)",
            PathToPosix(it->first).c_str()));
    }
    // The link itself was marked above; from here on, keys such as "\a\link\x" after "\a\link" are
    // passed over.
    if (links_.count(it->first)) linkBelow = it->first + '\\';
  }
  if (warnAboutFolder) {
    std::string message = resolution.message.empty() ? FormatLocalizedString("{Folder%sAlreadyExists}", shown.c_str())
                                                     : resolution.message;
    // Counts only what this call marked, so contents already deleted in the pass do not bring up
    // the erasure notice again.
    if (marked > 0) message += FormatLocalizedString(" {FolderContentsWillBeErased}");
    result.Merge(InstallerStatus::MakeWarning(message));
  }
  return result;
}

// A folder counts as empty when no object below it is left at the pass: files the pass deletes do
// not count, files it adds do. A link to a folder counts as empty whatever its target holds. The
// answer is written even when the result is an error, and is then true, so callers must look at
// the result first.
InstallerStatus ConflictManager::IsFolderEmptyAtPass(uint32_t pass, const char* path, bool* empty) {
  Lock::ScopedLock lock(mutex_);
  bool answer = true;
  const std::string folder = NormalizePath(path);
  InstallerStatus result = IsAbsolutePath(folder.c_str());
  if (result.level < InstallerStatus::kError) result.Merge(FindObjectsRecursive(pass, folder, kScanDepth));
  if (result.level < InstallerStatus::kError && !links_.count(folder)) {
    const std::string prefix = folder + '\\';
    std::string linkBelow;
    for (auto it = objects_.lower_bound(prefix); it != objects_.end() && HasPrefix(it->first, prefix); ++it) {
      if (!linkBelow.empty() && HasPrefix(it->first, linkBelow)) continue;
      ExtendToPass(pass, it->second);
      const State state = it->second.passes[pass].state;
      if (state != State::Absent && state != State::DeletedFile && state != State::DeletedFolder) {
        answer = false;
        break;
      }
      if (links_.count(it->first)) linkBelow = it->first + '\\';
    }
  }
  if (empty) *empty = answer;
  return result;
}

}  // namespace Corvanta::Installer
