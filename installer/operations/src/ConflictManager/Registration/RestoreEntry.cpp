// Undoing a refused registration, and giving back the temporary name it took.
#include "ConflictManager/ConflictManagerInternal.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;

void ConflictManager::RestoreEntry(MapEntry& entry, uint32_t pass, const PassEntry& before) {
  Object& object = entry.second;
  const std::string given = object.passes[pass].name;
  object.passes[pass] = before;
  ReleaseTemporaryName(entry, given);
}

void ConflictManager::ReleaseTemporaryName(MapEntry& entry, const std::string& name) {
  Object& object = entry.second;
  for (const PassEntry& passEntry : object.passes)
    if (EqualNoCase(passEntry.name, name)) return;  // still in use by this record
  auto holder = temporaryNames_.find(NameInFolder{object.parent, name});
  if (holder != temporaryNames_.end() && holder->second == &entry) temporaryNames_.erase(holder);
}

}  // namespace Corvanta::Installer
