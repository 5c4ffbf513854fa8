// Rollback: everything the pre-creation made and that is still marked as made is deleted, newest
// pass first. Only what the install made is touched; after a successful commit nothing is.
#include "ConflictManager/Commit/CommitInternal.h"
#include "ConflictManager/Commit/CreationRecord.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

void ConflictManager::UncreateAllObjects(std::vector<InstallerStatus>& collected) {
  Lock::ScopedLock lock(mutex_);
  // The write-cache backup of an archive target still open when the install stopped.
  const std::string& backup = GetInstallerState().writeCacheBackupPath;
  if (!backup.empty() && Commit::Exists(backup) && !File::Delete(backup.c_str()))
    GetInstallLog().AppendLogLine(FormatString("Could not delete %s", PathToPosix(backup).c_str()));
  // Past the point of no return the committed objects stay; a later failure is only reported.
  if (Commit::IsCommitted()) return;
  for (uint32_t pass = GetLastPass() + 1; pass-- > 0;) UncreateObjects(pass, collected);
  // Everything listed has been tried; what stays has been reported. After a commit that could not
  // be undone whole the record stays for the next run's recovery: an object made inside a new
  // folder is in no journal step of its own, and once the journal's undo has brought the folder
  // back, the record is what finds it there.
  if (!undoLeftJournal_) Commit::RemoveCreationRecord(creationRecord_);
  undoLeftJournal_ = false;
  creationRecord_.clear();
}

void ConflictManager::UncreateObjects(uint32_t pass, std::vector<InstallerStatus>& collected) {
  Lock::ScopedLock lock(mutex_);
  if (pass == 0 || objects_.empty()) return;
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
    Object& object = it->second;
    if (object.passes.size() <= pass || !object.passes[pass].created) continue;
    PassEntry& entry = object.passes[pass];
    // Left to a writer that never made it: nothing of it is on disk, and what may stand at its
    // name is not the install's.
    const auto made = madeFiles_.find(std::make_pair(static_cast<const Object*>(&object), pass));
    if (made != madeFiles_.end() && made->second.pending) {
      entry.created = false;
      continue;
    }
    std::string path = BuildPathAtPass(pass, object);
    bool folder = TypeAfter(entry.state) == ObjectType::Folder;
    // What stands at the temporary name is what the pre-creation made there, unless its type
    // changed: then it is not the install's to delete.
    uint32_t type = Commit::TypeNoFollow(path);
    bool ours = type == (folder ? File::kTypeDirectory : File::kTypeFile);
    if (ours && DeleteWithRetry(path)) {
      ForgetTemporaryName(path.c_str());
    } else {
      // A folder that still holds something may hold what someone else put there since: the
      // sweep leaves it (what the install made inside is recorded on its own).
      if (folder && !Commit::IsEmptyFolder(path)) ForgetTemporaryName(path.c_str());
      collected.push_back(InstallerStatus::MakeWarning(
          FormatLocalizedString(folder ? "{ErrorDeletingFolder%s} (ConflictManager::UncreateObjects)"
                                       : "{ErrorDeletingFile%s} (ConflictManager::UncreateObjects)",
                                PathToPosix(path).c_str())));
    }
    entry.created = false;
  }
}

}  // namespace Corvanta::Installer
