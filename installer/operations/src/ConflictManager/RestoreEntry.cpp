// Undoing a refused registration.
#include "ConflictManager/ConflictManagerInternal.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;

void ConflictManager::RestoreEntry(MapEntry& entry, uint32_t pass, const PassEntry& before) {
  Object& object = entry.second;
  // The name is copied first because the next statement overwrites the entry, and the reservation
  // to give up is filed under that name.
  const std::string given = object.passes[pass].name;
  object.passes[pass] = before;
  for (const PassEntry& passEntry : object.passes)
    if (EqualNoCase(passEntry.name, given)) return;  // still in use by this record
  // The reservation is erased only when it points to this record; another record's stays.
  auto holder = temporaryNames_.find(NameInFolder{object.parent, given});
  if (holder != temporaryNames_.end() && holder->second == &entry) temporaryNames_.erase(holder);
}

}  // namespace Corvanta::Installer
