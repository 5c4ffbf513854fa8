// Pre-creation: every object a pass makes is made under its temporary name for that pass, new
// files empty, before the install thread fills them.
#include <atomic>

#include "ConflictManager/Commit/CommitInternal.h"
#include "ConflictManager/Commit/CommitPlan.h"
#include "ConflictManager/Commit/CreationRecord.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer {
namespace {

std::atomic<bool> committed{false};

// An object that could not be made: an optional one is a warning that the run goes on without; any
// other is the run's error. True when the run goes on.
bool CollectMakeFailure(const ConflictManager::Object& object, InstallerStatus result,
                        std::vector<InstallerStatus>& collected) {
  if (object.optional) {
    result.level = InstallerStatus::kWarning;
    result.action = InstallerStatus::NoAction;
  }
  collected.push_back(result);
  return object.optional;
}

// Exclusively: whatever appeared at the temporary name since it was chosen is not the install's,
// so it is never truncated or adopted.
InstallerStatus CreateEmptyFile(const std::string& path) {
  std::string posix = PathToPosix(path);
  File::Handle* handle = nullptr;
  bool made = File::Open(posix.c_str(), File::kModeCreateNewWrite, &handle);
  if (made && !File::Close(handle)) {
    (void)File::Delete(posix.c_str());  // the close has failed; the empty file is of no use
    made = false;
  }
  if (made) return InstallerStatus::OK;
  return InstallerStatus::MakeErrorWithAction(
      FormatLocalizedString("{CouldntCreateFile%s} {ContactTechSupport} (InstallerFile::Create)", posix.c_str()),
      {InstallerStatus::kActionOpen, {}});
}

// 0777 under the user's umask like every folder: the record's grant flag never opens a folder to
// other users.
InstallerStatus CreateFolder(const std::string& path) {
  std::string posix = PathToPosix(path);
  if (File::CreateDirectoryEx(posix.c_str(), false, false)) return InstallerStatus::OK;
  return InstallerStatus::MakeError(
      FormatLocalizedString("{CouldntCreateFolder%s} (ConflictManager::CreateObjects)", posix.c_str()));
}

InstallerStatus RecordError(const std::string& record) {
  return InstallerStatus::MakeError(FormatLocalizedString(
      "{CouldntCreateFile%s} {ContactTechSupport} (ConflictManager::CreateAllObjects/record)", record.c_str()));
}

}  // namespace

bool Commit::IsCommitted() { return committed.load(); }
void Commit::SetCommitted(bool value) { committed.store(value); }

bool ConflictManager::CreateAllObjects(std::vector<InstallerStatus>& collected) {
  Lock::ScopedLock lock(mutex_);
  // A new install: nothing of it is committed.
  Commit::SetCommitted(false);
  NameObjectsInNewFolders();
  uint32_t last = GetLastPass();
  // Listed before the first is made, so that a kill at any point leaves nothing unlisted.
  std::vector<Commit::CreatedObject> planned;
  std::vector<std::string> paths;
  std::vector<const PassEntry*> entries;
  std::vector<std::pair<PassEntry*, MadeFile*>> leftToWriters;
  for (uint32_t pass = 1; pass <= last; ++pass)
    for (auto& [key, object] : objects_) {
      if (object.passes.size() <= pass) continue;
      PassEntry& entry = object.passes[pass];
      if (entry.created || !MakesObject(entry.state)) continue;
      const bool folder = TypeAfter(entry.state) == ObjectType::Folder;
      MadeFile* made = nullptr;
      if (!folder) {
        const auto found = madeFiles_.find(std::make_pair(static_cast<const Object*>(&object), pass));
        if (found != madeFiles_.end() && !found->second.withdrawn && IsLeftToWriter(pass, found->second))
          made = &found->second;
      }
      entries.push_back(&entry);
      paths.push_back(BuildPathAtPass(pass, object));
      planned.push_back({PathToPosix(paths.back()), folder, made != nullptr});
      if (made) leftToWriters.emplace_back(&entry, made);
    }
  creationRecord_.clear();
  if (!planned.empty()) {
    const std::string record = Commit::CreationRecordPath(Commit::CommitFolder(paths));
    if (record.empty() || !Commit::WriteCreationRecord(record, planned)) {
      collected.push_back(RecordError(record));
      return false;
    }
    creationRecord_ = record;
  }
  // Listed, so the install's own from here on; its writer makes it (FilesLeftToWriters.cpp).
  for (auto& [entry, made] : leftToWriters) {
    entry->created = true;
    made->pending = true;
  }
  bool result = true;
  for (uint32_t pass = 0; pass <= last && result; ++pass) result = CreateObjects(pass, collected);
  if (creationRecord_.empty()) return result;
  std::vector<Commit::CreatedObject> made;
  for (size_t i = 0; i < planned.size(); ++i) {
    // Only what this run made: a name that something else took meanwhile is not its to list.
    Commit::CreatedObject& object = planned[i];
    if (entries[i]->created && !object.byWriter && Commit::GetIdentity(object.path, &object.device, &object.inode))
      made.push_back(object);
  }
  if (!Commit::AddIdentities(creationRecord_, made)) {
    collected.push_back(RecordError(creationRecord_));
    return false;
  }
  return result;
}

bool ConflictManager::CreateObjects(uint32_t pass, std::vector<InstallerStatus>& collected) {
  Lock::ScopedLock lock(mutex_);
  if (pass == 0) return true;
  for (auto& [key, object] : objects_) {
    if (object.passes.size() <= pass) continue;
    PassEntry& entry = object.passes[pass];
    if (entry.created || !MakesObject(entry.state)) continue;
    std::string path = BuildPathAtPass(pass, object);
    InstallerStatus result =
        TypeAfter(entry.state) == ObjectType::Folder ? CreateFolder(path) : CreateEmptyFile(path);
    if (result.level < InstallerStatus::kError) {
      entry.created = true;
      // Only names recorded here are ever swept as leftovers of the install.
      RecordTemporaryName(path.c_str());
      if (result.level == InstallerStatus::kWarning) collected.push_back(result);
      continue;
    }
    if (!CollectMakeFailure(object, result, collected)) return false;
  }
  return true;
}

bool ConflictManager::MakeFilesNoWriterMade(std::vector<InstallerStatus>& collected) {
  for (auto& [where, made] : madeFiles_) {
    if (!made.pending || made.withdrawn) continue;
    const uint32_t pass = where.second;
    Object& object = made.entry->second;
    PassEntry& entry = object.passes[pass];
    const std::string path = BuildPathAtPass(pass, object);
    InstallerStatus result = CreateEmptyFile(path);
    if (result.level < InstallerStatus::kError) {
      MarkMade(pass, made);
      continue;
    }
    // Not made: neither the commit nor the rollback touches it.
    made.pending = false;
    entry.created = false;
    if (!CollectMakeFailure(object, result, collected)) return false;
  }
  return true;
}

}  // namespace Corvanta::Installer
