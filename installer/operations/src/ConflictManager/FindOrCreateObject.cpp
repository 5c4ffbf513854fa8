// The first touch of a path and the carrying of a record into later passes.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;
using Type = ConflictManager::ObjectType;

ConflictManager::MapEntry& ConflictManager::FindOrCreateObject(uint32_t pass, const std::string& key) {
  Lock::ScopedLock lock(mutex_);
  auto found = objects_.find(key);
  if (found == objects_.end()) {
    found = objects_.emplace(key, Object{}).first;
    Object& object = found->second;
    std::string name = key;
    if (key.size() > File::GetRootLength(key.c_str())) {
      name = LastComponent(key);
      object.parent = &FindOrCreateObject(0, PathTrimTrailingSeparators(PathToWindows(FolderPart(key)))).second;
    }
    bool isLink = false;
    // Nothing lies inside a folder that was not there at its first touch: the disk is not asked.
    const bool insideAbsent = object.parent && object.parent->passes[0].state == State::Absent;
    const Type type = insideAbsent ? Type::None : GetObjectTypeOnDisk(key.empty() ? std::string("\\") : key, &isLink);
    State state = State::Absent;
    if (isLink) links_.insert(key);
    if (type != Type::None) {
      state = type == Type::File ? State::ExistingFile : State::ExistingFolder;
      // Replacing or deleting a link never writes to its target.
      object.locked = !isLink && File::IsLocked(key.c_str());
    }
    object.passes.push_back(PassEntry{state, &UninstallInfo::kNormal, false, false, name});
    if (object.parent) MoveTemporaryNameAside(object.parent, name, &object);
  }
  ExtendToPass(pass, found->second);
  return *found;
}

void ConflictManager::ExtendToPass(uint32_t pass, Object& object) {
  Lock::ScopedLock lock(mutex_);
  while (object.passes.size() <= pass) {
    const PassEntry& last = object.passes.back();
    const State state = CarriedState(last.state);
    PassEntry next{state, state == State::Absent ? &UninstallInfo::kNormal : last.uninstall, false, false, last.name};
    object.passes.push_back(std::move(next));
  }
}

}  // namespace Corvanta::Installer
