// Pre-creation: every object a pass makes is made under its temporary name for that pass, new
// files empty, before the install thread fills them.
#include <atomic>

#include "ConflictManager/CommitInternal.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/ConflictManager.h"
#include "Corvanta/Installer/Paths.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Symbols.h"

namespace Corvanta::Installer {
namespace {

std::atomic<bool> committed{false};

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

}  // namespace

bool Commit::IsCommitted() { return committed.load(); }
void Commit::SetCommitted(bool value) { committed.store(value); }

bool ConflictManager::CreateAllObjects(std::vector<InstallerStatus>& collected) {
  Lock::ScopedLock lock(mutex_);
  // A new install: nothing of it is committed.
  Commit::SetCommitted(false);
  uint32_t last = GetLastPass();
  bool result = true;
  for (uint32_t pass = 0; pass <= last && result; ++pass) result = CreateObjects(pass, collected);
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
    if (object.optional) {
      result.level = InstallerStatus::kWarning;
      result.action = InstallerStatus::NoAction;
      collected.push_back(result);
      continue;
    }
    collected.push_back(result);
    return false;
  }
  return true;
}

}  // namespace Corvanta::Installer
