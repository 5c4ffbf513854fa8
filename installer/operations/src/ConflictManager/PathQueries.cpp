// Paths and types of a path at a pass.
#include <algorithm>

#include "ConflictManager/ConflictManagerInternal.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;
using Type = ConflictManager::ObjectType;

// Each folder contributes its own name at the pass, so a file inside a folder that has a temporary
// name is reached through that name. GetPathAtPass calls this with the lock held, so the mutex
// must let the same thread in again.
std::string ConflictManager::BuildPathAtPass(uint32_t pass, const Object& object) {
  Lock::ScopedLock lock(mutex_);
  std::vector<const std::string*> names;
  size_t length = 0;
  for (const Object* record = &object; record; record = record->parent) {
    // A record with fewer entries has not changed since its newest one.
    const size_t index = std::min<size_t>(pass, record->passes.size() - 1);
    names.push_back(&record->passes[index].name);
    // One separator per name is one more than needed: "a.txt", "Dir" and an empty root reserve 11
    // for the 10 characters of "\Dir\a.txt".
    length += names.back()->size() + 1;
  }
  std::string path;
  path.reserve(length);
  path = *names.back();
  // The names were gathered from the object upwards, so they are joined backwards; the last one,
  // the root, is already in place.
  for (size_t i = names.size() - 1; i-- > 0;) {
    path += '\\';
    path += *names[i];
  }
  return path;
}

// Not a pure query: an unknown path gets a record, and a known one gets entries up to the pass.
std::string ConflictManager::GetPathAtPass(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  return BuildPathAtPass(pass, FindOrCreateObject(pass, NormalizePath(path)).second);
}

std::string ConflictManager::GetPathBeforePass(uint32_t pass, const char* path) {
  // Nothing comes before pass 0, so the path returns as given, not normalized, and null becomes
  // empty.
  if (pass == 0) return path ? path : "";
  return GetPathAtPass(pass - 1, path);
}

Type ConflictManager::GetObjectTypeAfterPass(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  // The index is valid because FindOrCreateObject has extended the record to this pass.
  return TypeAfter(FindOrCreateObject(pass, NormalizePath(path)).second.passes[pass].state);
}

Type ConflictManager::GetObjectTypeBeforePass(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  return TypeBefore(FindOrCreateObject(pass, NormalizePath(path)).second.passes[pass].state);
}

bool ConflictManager::IsChangedInLaterPass(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  // Looked up at pass 0, so that the question adds no entries.
  const Object& object = FindOrCreateObject(0, NormalizePath(path)).second;
  for (size_t i = size_t(pass) + 1; i < object.passes.size(); ++i) {
    const State state = object.passes[i].state;
    // These three are the states that ExtendToPass carries forward; another state means that the
    // pass itself changes the object.
    if (state != State::Absent && state != State::ExistingFile && state != State::ExistingFolder) return true;
  }
  return false;
}

bool ConflictManager::IsCreatedFile(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  const PassEntry& entry = FindOrCreateObject(pass, NormalizePath(path)).second.passes[pass];
  return entry.created && TypeAfter(entry.state) == Type::File;
}

// The newest pass whose object was made and not undone since, or -1.
int32_t ConflictManager::LastMadePass(const Object& object) {
  for (size_t pass = object.passes.size(); pass-- > 0;)
    if (object.passes[pass].created) return int32_t(pass);
  return -1;
}

std::string ConflictManager::GetObjectToPlace(const char* path, ObjectType* type) {
  Lock::ScopedLock lock(mutex_);
  // Looked up without adding a record. When nothing is to be placed the result is empty and *type
  // stays untouched; an object made in passes 1 and 3 gives its path at pass 3.
  const auto found = objects_.find(NormalizePath(path));
  if (found == objects_.end()) return std::string();
  const int32_t pass = LastMadePass(found->second);
  if (pass < 0) return std::string();
  if (type) *type = TypeAfter(found->second.passes[size_t(pass)].state);
  return BuildPathAtPass(uint32_t(pass), found->second);
}

}  // namespace Corvanta::Installer
