// Before the pre-creation: an object that a pass makes inside a folder that the same pass makes
// takes its final name at once, inside the folder's temporary name. Nothing stands in such a
// folder, so the object needs no name of its own to wait under: the commit's one rename of the
// folder puts it in place, and the rollback and the recovery find it inside the folder's
// temporary name as before.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;

namespace {

// The one pass that makes the object when every other pass leaves it alone (nothing there
// before it, the made object kept after it); -1 otherwise.
int32_t SoleMakingPass(const ConflictManager::Object& object) {
  int32_t made = -1;
  for (size_t pass = 1; pass < object.passes.size(); ++pass) {
    const State state = object.passes[pass].state;
    if (ConflictManager::MakesObject(state)) {
      if (made >= 0) return -1;
      made = int32_t(pass);
    } else if (state == State::Absent ? made >= 0 : state != State::ExistingFile && state != State::ExistingFolder) {
      return -1;
    }
  }
  return made;
}

}  // namespace

void ConflictManager::NameObjectsInNewFolders() {
  for (MapEntry& entry : objects_) {
    Object& object = entry.second;
    if (!object.parent) continue;
    const int32_t made = SoleMakingPass(object);
    if (made < 0 || object.passes[size_t(made)].created || object.passes[0].state != State::Absent) continue;
    const Object& folder = *object.parent;
    if (SoleMakingPass(folder) != made || TypeAfter(folder.passes[size_t(made)].state) != ObjectType::Folder) continue;
    const std::string finalName = LastComponent(entry.first);
    // A name that another record of the folder waits under stays that record's.
    const auto holder = temporaryNames_.find(NameInFolder{object.parent, finalName});
    if (holder != temporaryNames_.end() && holder->second != &entry) continue;
    const std::string temporary = object.passes[size_t(made)].name;
    for (size_t pass = size_t(made); pass < object.passes.size(); ++pass)
      if (EqualNoCase(object.passes[pass].name, temporary)) object.passes[pass].name = finalName;
    ReleaseTemporaryName(entry, temporary);
    temporaryNames_[NameInFolder{object.parent, finalName}] = &entry;
  }
}

}  // namespace Corvanta::Installer
