// Temporary names: free on disk, and free among the names and temporary names of every record of
// the folder, so that the commit never moves one object into another's place.
#include <cstdio>

#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;
using Type = ConflictManager::ObjectType;

bool ConflictManager::NameInFolderLess::operator()(const NameInFolder& a, const NameInFolder& b) const {
  if (a.folder != b.folder) return std::less<const Object*>()(a.folder, b.folder);
  return String::LessNoCase(a.name.c_str(), b.name.c_str());
}

bool ConflictManager::IsTemporaryNameTaken(const MapEntry& entry, const std::string& folder,
                                           const std::string& candidate) {
  const Object& object = entry.second;
  // Inside a folder that was not there at its first touch nothing lies on disk to ask about.
  const bool insideAbsent = object.parent && object.parent->passes[0].state == State::Absent;
  if (!insideAbsent && GetObjectTypeOnDisk(folder + candidate) != Type::None) return true;
  // Another record's final name, whether or not it exists yet.
  if (objects_.count(folder + candidate)) return true;
  auto holder = temporaryNames_.find(NameInFolder{object.parent, candidate});
  if (holder != temporaryNames_.end() && &holder->second->second != &object) return true;
  // The object's own names of earlier passes: the last entry is the one being named.
  for (size_t i = 0; i + 1 < object.passes.size(); ++i) {
    const PassEntry& earlier = object.passes[i];
    if (earlier.state != State::Absent && EqualNoCase(earlier.name, candidate)) return true;
  }
  return false;
}

std::string ConflictManager::RandomTemporaryName(const MapEntry& entry, const std::string& folder, const char* suffix) {
  const std::string& base = entry.second.passes[0].name;
  std::string candidate;
  do {
    char number[16];
    std::snprintf(number, sizeof number, ".%08x", unsigned(Random32()));
    candidate = base + number + suffix;
  } while (IsTemporaryNameTaken(entry, folder, candidate));
  return candidate;
}

void ConflictManager::AssignTemporaryName(MapEntry& entry, const char* suffix) {
  Lock::ScopedLock lock(mutex_);
  Object& object = entry.second;
  const std::string folder = PathToWindows(FolderPart(entry.first));
  std::string candidate = object.passes[0].name + suffix;
  if (IsTemporaryNameTaken(entry, folder, candidate)) candidate = RandomTemporaryName(entry, folder, suffix);
  object.passes.back().name = candidate;
  temporaryNames_[NameInFolder{object.parent, candidate}] = &entry;
}

void ConflictManager::MoveTemporaryNameAside(const Object* folder, const std::string& name, const Object* newcomer) {
  auto holder = temporaryNames_.find(NameInFolder{folder, name});
  if (holder == temporaryNames_.end()) return;
  MapEntry& owner = *holder->second;
  if (&owner.second == newcomer) return;
  for (const PassEntry& passEntry : owner.second.passes)
    if (passEntry.created && EqualNoCase(passEntry.name, name)) return;  // on disk already: it stays
  temporaryNames_.erase(holder);
  const std::string fresh = RandomTemporaryName(owner, PathToWindows(FolderPart(owner.first)), ".temp");
  for (PassEntry& passEntry : owner.second.passes)
    if (EqualNoCase(passEntry.name, name)) passEntry.name = fresh;
  temporaryNames_[NameInFolder{folder, fresh}] = &owner;
}

}  // namespace Corvanta::Installer
