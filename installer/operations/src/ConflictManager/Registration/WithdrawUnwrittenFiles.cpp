// Files whose data never arrived. A new file waits empty under its temporary name (or, left to its
// writer, is listed and not made yet); a writer that fails inside a non-fatal block (an optional
// archive that is missing, damaged source data) leaves it so, and the commit would put that empty
// file over what stood there. Such a file is taken back as a refused registration is: nothing of
// it is made, committed or deleted.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;
using Type = ConflictManager::ObjectType;

namespace {

// What a change registered in a later pass becomes when the object it found there is no longer
// made: a file that replaced it is new, a folder that replaced it is new, and its deletion has
// nothing left to delete.
State WithoutTheOldFile(State state) {
  switch (state) {
    case State::ReplacedFile: return State::NewFile;
    case State::FolderOverFile: return State::NewFolder;
    case State::DeletedFile: return State::Absent;
    default: return state;
  }
}

std::pair<const ConflictManager::Object*, uint32_t> MadeFileKey(const ConflictManager::Object& object, uint32_t pass) {
  return {&object, pass};
}

bool IsCarried(State state) {
  return state == State::Absent || state == State::ExistingFile || state == State::ExistingFolder;
}

}  // namespace

bool ConflictManager::AwaitFileData(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  const auto found = objects_.find(ConflictManagerInternal::NormalizePath(path));
  if (found == objects_.end()) return true;
  const auto made = madeFiles_.find(MadeFileKey(found->second, pass));
  if (made == madeFiles_.end()) return true;
  if (made->second.withdrawn) return false;
  ++made->second.awaited;
  return true;
}

void ConflictManager::FileWritten(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  const auto found = objects_.find(ConflictManagerInternal::NormalizePath(path));
  if (found == objects_.end()) return;
  const auto made = madeFiles_.find(MadeFileKey(found->second, pass));
  if (made == madeFiles_.end()) return;
  ++made->second.written;
  MarkMade(pass, made->second);
}

void ConflictManager::WithdrawUnwrittenFiles() {
  Lock::ScopedLock lock(mutex_);
  for (auto& [where, made] : madeFiles_)
    if (!made.withdrawn && made.written < made.awaited) Withdraw(where.second, made);
}

std::vector<InstallerStatus> ConflictManager::GetWithdrawals() {
  Lock::ScopedLock lock(mutex_);
  return withdrawals_;
}

void ConflictManager::Withdraw(uint32_t pass, MadeFile& made) {
  MapEntry& entry = *made.entry;
  Object& object = entry.second;
  made.withdrawn = true;
  const std::string temporary = BuildPathAtPass(pass, object);
  const std::string temporaryName = object.passes[pass].name;
  InstallLog& log = GetInstallLog();
  // A file left to its writer that no writer made has nothing on disk to delete.
  if (object.passes[pass].created && !made.pending) {
    if (DeleteWithRetry(temporary))
      ForgetTemporaryName(temporary.c_str());
    else  // recorded still: the sweep after the install deletes it
      log.AppendLogLine(FormatString("Could not delete %s", PathToPosix(temporary).c_str()));
  }

  // The later passes start from what this one now leaves: entries carried from it follow it, and
  // the first change registered after it loses the file it would have replaced or deleted.
  State oldBefore = object.passes[pass].state;
  object.passes[pass] = made.before;
  for (size_t later = size_t(pass) + 1; later < object.passes.size(); ++later) {
    PassEntry& next = object.passes[later];
    const PassEntry& previous = object.passes[later - 1];
    const State oldState = next.state;
    if (IsCarried(oldState)) {
      next.state = CarriedState(previous.state);
      next.uninstall = next.state == State::Absent ? &UninstallInfo::kNormal : previous.uninstall;
      next.name = previous.name;
      oldBefore = oldState;
      continue;
    }
    if (TypeAfter(oldBefore) == TypeAfter(previous.state)) break;
    next.state = WithoutTheOldFile(oldState);
    if (next.state == State::Absent) next.name = previous.name;
    const auto laterMade = madeFiles_.find(MadeFileKey(object, uint32_t(later)));
    if (laterMade != madeFiles_.end())
      laterMade->second.before = PassEntry{State::Absent, &UninstallInfo::kNormal, false, false, previous.name};
    break;
  }
  ReleaseTemporaryName(entry, temporaryName);

  InstallerStatus warning = InstallerStatus::MakeWarning(FormatLocalizedString(
      "The file \"%s\" was left out: its data could not be installed. (ConflictManager::WithdrawUnwrittenFiles)",
      PathToPosix(entry.first).c_str()));
  log.LogStatus(warning);
  withdrawals_.push_back(std::move(warning));
}

}  // namespace Corvanta::Installer
