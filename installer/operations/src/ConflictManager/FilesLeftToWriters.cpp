// Files that their writers make. Making a file empty before the install thread starts and opening
// it again to fill it costs two opens of every file and a serial walk on the main thread; a file
// that one writer fills is instead listed in the creation record and made by that writer, once,
// with the descriptor it then writes through. The record names it before it exists, so a kill at
// any point leaves nothing that the next run's recovery cannot find.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/Installer/Foundation/Paths.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;

ConflictManager::MadeFile* ConflictManager::FindMadeFile(uint32_t pass, const char* path) {
  const auto found = objects_.find(ConflictManagerInternal::NormalizePath(path));
  if (found == objects_.end()) return nullptr;
  const auto made = madeFiles_.find(std::make_pair(static_cast<const Object*>(&found->second), pass));
  return made == madeFiles_.end() ? nullptr : &made->second;
}

bool ConflictManager::IsLeftToWriter(uint32_t pass, const MadeFile& made) const {
  if (!made.writerMakes || made.registrations != 1) return false;
  // A later pass that replaces or deletes the file reads or moves it as this pass left it, made or
  // not; such a file is made by the pre-creation as before.
  const Object& object = made.entry->second;
  for (size_t later = size_t(pass) + 1; later < object.passes.size(); ++later)
    if (object.passes[later].state != State::ExistingFile) return false;
  return true;
}

void ConflictManager::LeaveFileToWriter(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  if (MadeFile* made = FindMadeFile(pass, path)) made->writerMakes = made->registrations == 1;
}

std::string ConflictManager::GetFileToWrite(uint32_t pass, const char* path, bool* make) {
  Lock::ScopedLock lock(mutex_);
  MapEntry& entry = FindOrCreateObject(pass, ConflictManagerInternal::NormalizePath(path));
  const auto made = madeFiles_.find(std::make_pair(static_cast<const Object*>(&entry.second), pass));
  *make = made != madeFiles_.end() && made->second.pending && !made->second.withdrawn;
  return BuildPathAtPass(pass, entry.second);
}

void ConflictManager::FileMade(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  if (MadeFile* made = FindMadeFile(pass, path)) MarkMade(pass, *made);
}

void ConflictManager::MarkMade(uint32_t pass, MadeFile& made) {
  if (!made.pending) return;
  made.pending = false;
  // From here on the sweep after the install may take it, as any temporary the install made.
  RecordTemporaryName(BuildPathAtPass(pass, made.entry->second).c_str());
}

}  // namespace Corvanta::Installer
