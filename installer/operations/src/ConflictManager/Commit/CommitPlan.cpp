// Planning the commit: every path the commit will touch, worked out before the first rename.
#include "ConflictManager/Commit/CommitPlan.h"

#include "ConflictManager/Commit/CommitInternal.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer::Commit {
namespace {

using State = ConflictManager::ObjectState;
using Type = ConflictManager::ObjectType;

std::string LastComponent(const std::string& path) {
  size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool DeletesOldObject(State state) {
  switch (state) {
    case State::DeletedFile:
    case State::ReplacedFile:
    case State::FolderOverFile:
    case State::DeletedFolder:
    case State::FileOverFolder:
      return true;
    default:
      return false;
  }
}

// The object that stands before the pass was made by the install: the last change before it
// is one that made an object, and the pre-creation made it.
bool MadeBefore(const Object& object, uint32_t pass) {
  // The decrement happens in the test, so pass 3 looks at passes 2 and 1. Pass 0 is the state
  // before the install and is never examined.
  for (uint32_t q = pass; q-- > 1;) {
    State state = object.passes[q].state;
    // These states leave the object as it was, so the search goes on to an earlier pass.
    if (state == State::ExistingFile || state == State::ExistingFolder) continue;
    return ConflictManager::MakesObject(state) && object.passes[q].created;
  }
  return false;
}

// The walk starts at the record itself, so a skipped record counts as inside, as does everything
// below it.
bool InsideSkipped(const Object* object, const std::set<const Object*>& skipped) {
  for (; object; object = object->parent)
    if (skipped.count(object)) return true;
  return false;
}

// Cuts at the last separator the two share, so a partly equal name never counts: "C:\App\bin" and
// "C:\App\big" give "C:\App". The comparison is exact in case and separator form; with no shared
// separator the result is "".
std::string CommonFolder(const std::string& a, const std::string& b) {
  size_t n = 0, separator = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) {
    if (a[n] == '\\' || a[n] == '/') separator = n;
    ++n;
  }
  return a.substr(0, separator);
}

}  // namespace

std::string Placement::TemporaryName() const { return LastComponent(temporary); }
std::string Placement::FinalName() const { return LastComponent(final); }
std::string Placement::TrashName() const { return LastComponent(trash); }

std::vector<Placement> PlanPlacements(ConflictManager& manager, std::vector<std::string>* carried) {
  std::vector<Placement> placements;
  ConflictManager::ObjectMap& objects = manager.GetObjects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    Object& object = it->second;
    const int32_t last = ConflictManager::LastMadePass(object);
    // No pass made an object for this record, so there is nothing to move into place.
    if (last < 0) continue;
    const uint32_t pass = uint32_t(last);
    Placement placement;
    placement.object = &object;
    placement.optional = object.optional;
    placement.folder = ConflictManager::TypeAfter(object.passes[pass].state) == Type::Folder;
    placement.temporary = manager.BuildPathAtPass(pass, object);
    size_t separator = placement.temporary.find_last_of('\\');
    // Only the last component changes, so the rename stays in one folder even while that folder
    // has a temporary name itself: "C:\App.temp\a.dll.temp" goes to "C:\App.temp\a.dll".
    placement.final = placement.temporary.substr(0, separator + 1) + LastComponent(it->first);
    if (placement.final == placement.temporary) {
      if (carried) carried->push_back(std::move(placement.temporary));
      continue;
    }
    placements.push_back(std::move(placement));
  }
  // All final and temporary names are gathered before the first trash name is chosen; otherwise a
  // trash name could land on the name of a placement that comes later in the list.
  ConflictManager::PathSet taken;
  for (const Placement& placement : placements) {
    taken.insert(placement.final);
    taken.insert(placement.temporary);
  }
  for (Placement& placement : placements) {
    uint32_t type = TypeNoFollow(placement.final);
    if (type == File::kTypeNone) continue;
    placement.trashIsFolder = type == File::kTypeDirectory;
    std::string trash = placement.final + ".Trash";
    // The plain name is tried first, "a.dll.Trash", then names such as "a.dll.1a2b3c4d.Trash"
    // until one is free both on disk and in the plan.
    while (Exists(trash) || taken.count(trash))
      trash = FormatString("%s.%08x.%s", placement.final.c_str(), unsigned(Random32()), "Trash");
    taken.insert(trash);
    placement.trash = trash;
    // The object in the way is the one that stood there before the install, unless it appeared
    // since the conflict check; only one the install deletes is the install's to sweep.
    const Object& object = *placement.object;
    // Deleting something an earlier pass of the install made does not count, because that object
    // is not the one standing at the final name.
    for (uint32_t pass = 1; pass < object.passes.size(); ++pass)
      if (DeletesOldObject(object.passes[pass].state) && !MadeBefore(object, pass)) placement.trashDeleted = true;
  }
  return placements;
}

void FixUpNames(const std::vector<Placement>& placements) {
  for (const Placement& placement : placements) {
    std::string temporaryName = placement.TemporaryName(), finalName = placement.FinalName();
    std::string trashName = placement.trash.empty() ? std::string() : placement.TrashName();
    // Passes named "a.dll" and "a.dll.temp" become "a.dll.Trash" and "a.dll". The else keeps an
    // entry just given its final name from moving on to the trash name. A second run on the same
    // records would turn the new "a.dll" into trash too, so the names may be fixed up only once
    // per commit.
    for (ConflictManager::PassEntry& entry : placement.object->passes) {
      if (!trashName.empty() && String::EqualNoCase(entry.name.c_str(), finalName.c_str()))
        entry.name = trashName;
      else if (String::EqualNoCase(entry.name.c_str(), temporaryName.c_str()))
        entry.name = finalName;
    }
  }
}

std::vector<Deletion> PlanDeletions(ConflictManager& manager, uint32_t pass, const std::set<const Object*>& skipped) {
  std::vector<Deletion> deletions;
  // Pass 0 deletes nothing, and pass - 1 below would wrap around.
  if (pass == 0) return deletions;
  ConflictManager::ObjectMap& objects = manager.GetObjects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    Object& object = it->second;
    if (object.passes.size() <= pass) continue;
    const ConflictManager::PassEntry& entry = object.passes[pass];
    if (entry.removed || !DeletesOldObject(entry.state) || InsideSkipped(&object, skipped)) continue;
    Deletion deletion;
    deletion.object = &object;
    deletion.pass = pass;
    // The object to delete is the one from before this pass, so its path comes from the previous
    // pass and its type from before the state change; a file may be replacing a folder here.
    deletion.path = manager.BuildPathAtPass(pass - 1, object);
    deletion.folder = ConflictManager::TypeBefore(entry.state) == Type::Folder;
    deletion.ours = MadeBefore(object, pass);
    deletions.push_back(std::move(deletion));
  }
  return deletions;
}

std::vector<Deletion> PlanAllDeletions(ConflictManager& manager, const std::vector<Placement>& placements) {
  std::vector<std::vector<std::string>> names;
  // The fix-up below writes into the live records, because paths are built from the names held
  // there. The names are saved first so that they can be put back.
  for (const Placement& placement : placements) {
    names.emplace_back();
    for (const ConflictManager::PassEntry& entry : placement.object->passes) names.back().push_back(entry.name);
  }
  // The same records in the same order before and after the fix-up: only the names differ.
  std::vector<Deletion> before, all;
  uint32_t last = manager.GetLastPass();
  for (uint32_t pass = 1; pass <= last; ++pass) {
    std::vector<Deletion> deletions = PlanDeletions(manager, pass, {});
    before.insert(before.end(), deletions.begin(), deletions.end());
  }
  FixUpNames(placements);
  for (uint32_t pass = 1; pass <= last; ++pass) {
    std::vector<Deletion> deletions = PlanDeletions(manager, pass, {});
    all.insert(all.end(), deletions.begin(), deletions.end());
  }
  // For an "a.dll" replaced in pass 1, pathBefore is "a.dll" and path is "a.dll.Trash".
  for (size_t i = 0; i < all.size(); ++i) all[i].pathBefore = before[i].path;
  // Nothing has moved yet, so the records must again give the names that are on disk.
  for (size_t i = 0; i < placements.size(); ++i)
    for (size_t p = 0; p < names[i].size(); ++p) placements[i].object->passes[p].name = names[i][p];
  return all;
}

std::vector<CommitStep> JournalSteps(const std::vector<Placement>& placements, const std::vector<Deletion>& deletions) {
  std::vector<CommitStep> steps;
  // Every object is where it lies before the commit: its identity is read there.
  auto add = [&steps](CommitStep::Kind kind, bool folder, bool ours, const std::string& from, const std::string& to,
                      const std::string& before) {
    CommitStep step{kind, folder, ours, PathToPosix(from), to.empty() ? std::string() : PathToPosix(to)};
    (void)GetIdentity(before, &step.device, &step.inode);  // 0 when it is not there
    steps.push_back(std::move(step));
  };
  // Each old object is put aside before the new one takes its name, and deletions follow all the
  // moves, so old objects still exist while placing goes on.
  for (const Placement& placement : placements) {
    if (!placement.trash.empty())
      add(CommitStep::kAside, placement.trashIsFolder, false, placement.final, placement.trash, placement.final);
    add(CommitStep::kPlace, placement.folder, true, placement.temporary, placement.final, placement.temporary);
  }
  // Only a deletion of the install's own object carries a second path, which matches what the
  // journal writes and expects when it is read back.
  for (const Deletion& deletion : deletions)
    add(CommitStep::kDelete, deletion.folder, deletion.ours, deletion.path,
        deletion.ours ? deletion.pathBefore : std::string(), deletion.pathBefore);
  return steps;
}

std::string CommitFolder(const std::vector<std::string>& paths) {
  const std::string& installFolder = GetInstallerState().installFolder;
  if (!installFolder.empty()) return installFolder;
  if (paths.empty()) return std::string();
  std::string folder = ParentOf(paths.front());
  // The added separator lets the folder itself survive the comparison. With "C:\App\bin\a.dll" and
  // "C:\App\x.txt" it starts as "C:\App\bin", keeps that for the first path and shrinks to
  // "C:\App" for the second.
  for (const std::string& path : paths) folder = CommonFolder(folder + "\\", path);
  return folder;
}

std::string JournalPath(const std::vector<Placement>& placements, const std::vector<Deletion>& deletions) {
  std::vector<std::string> paths;
  for (const Placement& placement : placements) paths.push_back(placement.final);
  for (const Deletion& deletion : deletions) paths.push_back(deletion.path);
  return CommitJournal::PathFor(CommitFolder(paths));
}

// The set is shared by the whole process and holds plain pointers that it does not own, so an
// entry is meaningful only as long as its record exists.
std::set<const Object*>& Uncommitted() {
  static std::set<const Object*> records;
  return records;
}

}  // namespace Corvanta::Installer::Commit
