// The commit's plan: which object moves from which temporary name to which final name, which old
// object is put aside under which trash name, and which old objects are deleted afterwards. The
// plan is made before anything moves, so that the journal can list every step.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Corvanta/Installer/Operations/CommitJournal.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer::Commit {

using Object = ConflictManager::Object;

// One object moved into place. Paths in the installer's '\' form.
struct Placement {
  Object* object = nullptr;
  bool optional = false;
  bool folder = false;       // the new object is a folder
  std::string temporary;     // its path at the last pass that made it
  std::string final;         // the same folder, the key's last component
  std::string trash;         // where the object in the way goes; "" when nothing stands at final
  bool trashIsFolder = false;
  bool trashDeleted = false; // the install deletes the object in the way (so the name is swept)
  std::string TemporaryName() const;
  std::string FinalName() const;
  std::string TrashName() const;
};

// One old object that the deletion step of a pass deletes.
struct Deletion {
  Object* object = nullptr;
  uint32_t pass = 0;
  std::string path;        // the path before the pass, after the names were fixed up
  std::string pathBefore;  // the same before the commit (where an undone commit leaves it)
  bool folder = false;
  bool ours = false;  // a temporary that an earlier pass of the install made
};

// The records in reverse key order that carry a made object; trash names are chosen free on
// disk and among every final and trash name of the plan. A made object that waits under its final
// name inside a new folder's temporary name is no placement of its own: the folder's carries it,
// and its path is in *carried (when given).
std::vector<Placement> PlanPlacements(ConflictManager& manager, std::vector<std::string>* carried = nullptr)
    REQUIRES(manager.GetLock());
// The names of the placements' records after the commit: the old objects under their trash
// names, the new ones under their final names.
void FixUpNames(const std::vector<Placement>& placements);
// What the deletion step of the pass deletes, in reverse key order, leaving out the records in
// `skipped` and everything inside them.
std::vector<Deletion> PlanDeletions(ConflictManager& manager, uint32_t pass, const std::set<const Object*>& skipped)
    REQUIRES(manager.GetLock());
// The deletions of every pass, computed on the names as the commit will leave them; the names
// are put back afterwards.
std::vector<Deletion> PlanAllDeletions(ConflictManager& manager, const std::vector<Placement>& placements)
    REQUIRES(manager.GetLock());
// The journal's steps for the plan.
std::vector<CommitStep> JournalSteps(const std::vector<Placement>& placements, const std::vector<Deletion>& deletions);
// The folder whose hidden files (journal, creation record) a run keeps: the install folder, or,
// without one, the folder that holds every path given ("" for none).
std::string CommitFolder(const std::vector<std::string>& paths);
// Where the journal of this commit lies: beside the install folder, or, without one, beside the
// folder that holds every object of the plan.
std::string JournalPath(const std::vector<Placement>& placements, const std::vector<Deletion>& deletions);

// The records that the last commit could not put in place (optional objects): the deletion step
// leaves their old objects alone. Guarded by the manager's lock.
std::set<const Object*>& Uncommitted();

}  // namespace Corvanta::Installer::Commit
