// The commit: every made object moves from its temporary name to its final name, an object in
// the way first moved aside under a trash name; then the old objects are deleted. The journal
// written before the first rename lets a later run finish or undo a commit that did not end.
#include "ConflictManager/Commit/CommitInternal.h"
#include "ConflictManager/Commit/CommitPlan.h"
#include "ConflictManager/Commit/CreationRecord.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/CommitJournal.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {
namespace {

using Commit::Deletion;
using Commit::Placement;

struct Rename {
  std::string from, to;
  const Placement* placement;
  bool aside;  // the old object to its trash name
};

InstallerStatus RenameError(const char* format, const std::string& from, const std::string& to) {
  return InstallerStatus::MakeError(
      FormatLocalizedString(format, PathToPosix(from).c_str(), PathToPosix(to).c_str()));
}

std::vector<std::string> ChangedFolders(const std::vector<Rename>& renames) {
  std::vector<std::pair<std::string, std::string>> moves;
  for (const Rename& rename : renames) moves.emplace_back(rename.from, rename.to);
  return Commit::ChangedFolders(moves);
}

// The reuse and patch archives close before anything moves. Their merged result; an ERROR stops
// the commit before it begins.
InstallerStatus CloseReuseAndPatchArchives() {
  InstallerState& state = GetInstallerState();
  InstallerStatus running;
  running.Merge(state.ClearReuseArchives());
  if (running.level >= InstallerStatus::kError) return running;
  running.Merge(state.ClearPatchArchives());
  return running;
}

// Before the first rename, when anything moves or goes: the new data on the disk, then the
// journal of every step at *journal ("" when nothing moves). False, the error among collected,
// when either could not be written.
bool WriteJournal(const std::vector<Placement>& placements, const std::vector<std::string>& carried,
                  const std::vector<Deletion>& deletions, std::string* journal,
                  std::vector<InstallerStatus>& collected) {
  if (placements.empty() && deletions.empty()) return true;
  // The new data must be on the disk before a name points at it: a power failure after the
  // renames would otherwise leave empty or partial files under the final names. The objects that
  // a new folder's rename carries are among them, and so are the folders' entries.
  std::vector<std::string> temporaries = carried;
  for (const Placement& placement : placements) temporaries.push_back(placement.temporary);
  if (!Commit::FlushData(temporaries)) {
    collected.push_back(InstallerStatus::MakeError(
        FormatLocalizedString("{CouldntWriteFile%s} {ContactTechSupport} (ConflictManager::ResolveConflicts/flush)",
                              PathToPosix(Commit::ParentOf(temporaries.front())).c_str())));
    return false;
  }
  *journal = Commit::JournalPath(placements, deletions);
  if (journal->empty() || !CommitJournal::Write(*journal, Commit::JournalSteps(placements, deletions))) {
    collected.push_back(InstallerStatus::MakeError(FormatLocalizedString(
        "{CouldntCreateFile%s} {ContactTechSupport} (ConflictManager::ResolveConflicts/journal)", journal->c_str())));
    return false;
  }
  return true;
}

// Every made object to its final name, an old object in the way first to its trash name; the
// renames done in *renames, the placed objects in *placed. An optional object that cannot take
// its place leaves the old one where it was (Uncommitted). The first failure of an object that is
// not optional is merged into running and stops the placing.
void PlaceObjects(ConflictManager& manager, const std::vector<Placement>& placements, InstallerStatus& running,
                  std::vector<Rename>* renames, std::vector<const Placement*>* placed,
                  std::vector<InstallerStatus>& collected) {
  for (const Placement& placement : placements) {
    if (running.level >= InstallerStatus::kError) break;
    if (!placement.trash.empty()) {
      if (!manager.MoveWithRetry(placement.final, placement.trash)) {
        if (placement.optional) {
          Commit::Uncommitted().insert(placement.object);
          continue;
        }
        running.Merge(RenameError("{CouldntRename%sTo%s} {ContactTechSupport} (ConflictManager::ResolveConflicts/3)",
                                  placement.final, placement.trash));
        break;
      }
      renames->push_back({placement.final, placement.trash, &placement, true});
      // The sweep after the install deletes only what the install meant to delete.
      if (placement.trashDeleted) RecordTemporaryName(placement.trash.c_str());
    }
    if (manager.MoveWithRetry(placement.temporary, placement.final)) {
      renames->push_back({placement.temporary, placement.final, &placement, false});
      ForgetTemporaryName(placement.temporary.c_str());
      placed->push_back(&placement);
      continue;
    }
    if (!placement.optional) {
      running.Merge(RenameError(placement.trash.empty()
                                    ? "{CouldntRename%sTo%s} {ContactTechSupport} (ConflictManager::ResolveConflicts/1)"
                                    : "{CouldntRename%sTo%s} {ContactTechSupport} (ConflictManager::ResolveConflicts/2)",
                                placement.temporary, placement.final));
      break;
    }
    // An optional object that cannot take its place leaves the old one where it was.
    Commit::Uncommitted().insert(placement.object);
    if (placement.trash.empty()) continue;
    ForgetTemporaryName(placement.trash.c_str());
    if (manager.MoveWithRetry(placement.trash, placement.final)) {
      renames->pop_back();
    } else {
      collected.push_back(InstallerStatus::MakeWarning(FormatLocalizedString(
          "{CouldntRename%sTo%s} (ConflictManager::ResolveConflicts/rollback)", PathToPosix(placement.trash).c_str(),
          PathToPosix(placement.final).c_str())));
    }
  }
}

// A commit that stopped before its end: every rename undone, newest first. Once all is undone the
// journal goes; a commit that could not be undone keeps it, so that the next run puts back what
// it can, and false is returned.
bool UndoRenames(ConflictManager& manager, const std::vector<Placement>& placements,
                 const std::vector<Rename>& renames, const std::string& journal,
                 std::vector<InstallerStatus>& collected) {
  bool undone = true;
  for (const Placement& placement : placements) {
    undone = Commit::SettleSidecars(placement.final, placement.trash) && undone;
    undone = Commit::SettleSidecars(placement.temporary, placement.final) && undone;
  }
  std::vector<Rename> moves = renames;
  for (auto it = renames.rbegin(); it != renames.rend(); ++it) {
    if (!manager.MoveWithRetry(it->to, it->from)) {
      undone = false;
      // An old object that stays under its trash name is still the user's: the sweep leaves
      // it, and the next run's recovery brings it back.
      if (it->aside) ForgetTemporaryName(it->to.c_str());
      collected.push_back(InstallerStatus::MakeWarning(
          FormatLocalizedString("{CouldntRename%sTo%s} (ConflictManager::ResolveConflicts/rollback)",
                                PathToPosix(it->to).c_str(), PathToPosix(it->from).c_str())));
      continue;
    }
    moves.push_back({it->to, it->from, it->placement, it->aside});
    if (it->aside)
      ForgetTemporaryName(it->to.c_str());
    else
      RecordTemporaryName(it->from.c_str());
  }
  if (undone && !journal.empty()) {
    if (!Commit::FlushFolders(ChangedFolders(moves)) || !CommitJournal::Remove(journal))
      GetInstallLog().AppendLogLine(FormatString("Could not remove the commit journal %s", journal.c_str()));
  }
  return undone;
}

// Past the point of no return: the placed objects' names fixed up, the renames flushed to the
// disk and the journal marked committed (*marked). False when the renames could not be flushed:
// the old objects then stay under their trash names, the journal goes, and the error is among
// collected.
bool SettlePlacements(const std::vector<const Placement*>& placedObjects, const std::vector<Rename>& renames,
                      const std::string& journal, bool* marked, std::vector<InstallerStatus>& collected) {
  std::vector<Placement> placed;
  for (const Placement* placement : placedObjects) placed.push_back(*placement);
  Commit::FixUpNames(placed);
  const bool flushed = journal.empty() || Commit::FlushFolders(ChangedFolders(renames));
  // Said in the journal once the renames are on the disk, before the run's work after the commit
  // replaces what was placed (the shortcuts, the install log): a later run then finishes this
  // commit, never undoes it.
  *marked = flushed && !journal.empty() && CommitJournal::MarkCommitted(journal);
  if (flushed && !journal.empty() && !*marked)
    GetInstallLog().AppendLogLine(FormatString("Could not mark the commit journal %s committed", journal.c_str()));
  if (flushed) return true;
  // The renames may not survive a power failure, so the old objects stay under their trash
  // names, which the sweep leaves.
  for (const Rename& rename : renames)
    if (rename.aside) ForgetTemporaryName(rename.to.c_str());
  collected.push_back(InstallerStatus::MakeError(FormatLocalizedString(
      "{CouldntWriteFile%s} {ContactTechSupport} (ConflictManager::ResolveConflicts/flush)", journal.c_str())));
  // Unmarked, the journal would let a later run undo a commit whose objects the run's work after
  // it replaces: without it the old objects merely stay under their trash names.
  if (!CommitJournal::Remove(journal))
    GetInstallLog().AppendLogLine(FormatString("Could not delete the commit journal %s", journal.c_str()));
  return false;
}

// The old objects deleted, pass by pass. True when every one went.
bool RemoveOldObjects(ConflictManager& manager, std::vector<InstallerStatus>& collected) {
  const uint32_t last = manager.GetLastPass();
  const size_t before = collected.size();
  for (uint32_t pass = 0; pass <= last; ++pass) manager.RemoveObjects(pass, collected);
  bool removedAll = true;
  for (size_t i = before; i < collected.size(); ++i) removedAll = removedAll && collected[i].level < InstallerStatus::kError;
  return removedAll;
}

}  // namespace

bool ConflictManager::ResolveConflicts(std::vector<InstallerStatus>& collected) {
  Lock::ScopedLock lock(mutex_);
  // A file whose data never arrived is never put over what stands at its name.
  WithdrawUnwrittenFiles();
  // An entry with no writer still ends as an empty file.
  if (!MakeFilesNoWriterMade(collected)) return false;
  InstallerStatus running = CloseReuseAndPatchArchives();
  if (running.level >= InstallerStatus::kError) {
    collected.push_back(running);
    return false;
  }

  Commit::Uncommitted().clear();
  std::vector<std::string> carried;
  const std::vector<Placement> placements = Commit::PlanPlacements(*this, &carried);
  const std::vector<Deletion> deletions = Commit::PlanAllDeletions(*this, placements);
  std::string journal;
  if (!WriteJournal(placements, carried, deletions, &journal, collected)) return false;

  std::vector<Rename> renames;
  std::vector<const Placement*> placed;
  {
    std::vector<std::string> folders;
    for (const Placement& placement : placements) folders.push_back(Commit::ParentOf(placement.temporary));
    const Commit::SidecarFreeFolders listed(folders);
    PlaceObjects(*this, placements, running, &renames, &placed, collected);
  }
  if (running.level >= InstallerStatus::kError) {
    collected.push_back(running);
    undoLeftJournal_ = !UndoRenames(*this, placements, renames, journal, collected) && !journal.empty();
    Commit::Uncommitted().clear();
    return false;
  }

  // Past the point of no return: from here on nothing is undone.
  Commit::SetCommitted(true);
  bool marked = false;
  if (!SettlePlacements(placed, renames, journal, &marked, collected)) return true;
  // An old object that could not be deleted keeps the journal, so that the next run deletes it.
  const bool removedAll = RemoveOldObjects(*this, collected);
  if (marked) {
    committedJournal_ = journal;
    oldObjectsLeft_ = !removedAll;
  } else if (!journal.empty() && !CommitJournal::Remove(journal)) {
    // A journal that does not say it was committed must not outlive the run's work after the
    // commit, which may replace what it placed; the old objects left go in the sweep.
    collected.push_back(InstallerStatus::MakeWarning(FormatLocalizedString(
        "{ErrorDeletingFile%s} (ConflictManager::ResolveConflicts/journal)", journal.c_str())));
  }
  // Every temporary is in place or deleted; one left by an optional object goes in the sweep.
  if (removedAll) {
    Commit::RemoveCreationRecord(creationRecord_);
    creationRecord_.clear();
  }
  return true;
}

void ConflictManager::EndCommit(std::vector<InstallerStatus>& collected) {
  Lock::ScopedLock lock(mutex_);
  if (committedJournal_.empty()) return;
  const std::string journal = std::move(committedJournal_);
  committedJournal_.clear();
  // Old objects left to delete keep the journal for the next run, which finishes their deletion;
  // the mark tells it that this run's work is done.
  if (!oldObjectsLeft_ && CommitJournal::Remove(journal)) return;
  if (!oldObjectsLeft_)
    collected.push_back(InstallerStatus::MakeWarning(FormatLocalizedString(
        "{ErrorDeletingFile%s} (ConflictManager::EndCommit/journal)", journal.c_str())));
  if (!CommitJournal::MarkEnded(journal))
    GetInstallLog().AppendLogLine(FormatString("Could not mark the commit journal %s ended", journal.c_str()));
}

void ConflictManager::RemoveObjects(uint32_t pass, std::vector<InstallerStatus>& collected) {
  Lock::ScopedLock lock(mutex_);
  for (const Commit::Deletion& deletion : Commit::PlanDeletions(*this, pass, Commit::Uncommitted())) {
    if (DeleteWithRetry(deletion.path)) {
      deletion.object->passes[pass].removed = true;
      ForgetTemporaryName(deletion.path.c_str());
      continue;
    }
    collected.push_back(InstallerStatus::MakeError(
        FormatLocalizedString(deletion.folder ? "{ErrorDeletingFolder%s} (ConflictManager::RemoveObjects)"
                                              : "{ErrorDeletingFile%s} (ConflictManager::RemoveObjects)",
                              PathToPosix(deletion.path).c_str())));
  }
}

}  // namespace Corvanta::Installer
