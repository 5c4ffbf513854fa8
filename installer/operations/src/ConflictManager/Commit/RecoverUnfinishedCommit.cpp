// Recovery of a commit that did not end: the journal's moves are found done or not done on disk,
// then the commit is finished when the journal says it was committed or every object it still
// has to move is there, or undone. A commit marked committed is never undone: the run's work
// after it may have replaced what it placed, so its objects no longer show their recorded
// identities there.
#include <string>
#include <vector>

#include "ConflictManager/Commit/CommitInternal.h"
#include "ConflictManager/Commit/CreationRecord.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/CommitJournal.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer {
namespace {

bool HasPrefixFolder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

class Recovery {
 public:
  Recovery(const std::string& journal, std::vector<CommitStep> steps)
      : journal_(journal), steps_(std::move(steps)), done_(steps_.size(), false) {}

  InstallerStatus Run(bool complete, const CommitJournal::Progress& progress) {
    Log(FormatString("Found the journal of an unfinished commit: %s", journal_.c_str()));
    if (progress.committed) {
      // Every move was made and flushed before the mark. What the run did after it may have
      // replaced placed objects, and the numbers of deleted ones may have gone to new ones, so
      // nothing is moved: only the old objects still standing go.
      FindDone();
      DeleteOldObjects();
      Log(FormatString("Finished the commit: %d deletion(s) made", deletions_));
      Adopt(progress);
      return RemoveJournal();
    }
    // Before anything moves, so that no move finds a sidecar of another object at its name.
    SettleSidecars();
    if (complete) FindDone();
    if (complete && CanFinish() && Finish()) {
      Log(FormatString("Finished the commit: %d move(s) and %d deletion(s) made", moves_, deletions_));
      Adopt(progress);
      return RemoveJournal();
    }
    if (!Undo()) {
      Log("Could not undo the commit; the journal stays for the next attempt");
      return InstallerStatus::MakeError(FormatLocalizedString(
          "{CouldntRename%sTo%s} {ContactTechSupport} (RecoverUnfinishedCommit)", failedFrom_.c_str(), failedTo_.c_str()));
    }
    Log(FormatString("Undid the commit: %d move(s) put back and %d temporary object(s) deleted", moves_, deletions_));
    return RemoveJournal();
  }

 private:
  static void Log(const std::string& line) { GetInstallLog().AppendLogLine(line); }
  bool IsMove(size_t i) const { return steps_[i].kind != CommitStep::kDelete; }

  // Where a path of step i lies now: the folders placed by later steps that are done carried it.
  std::string Current(size_t i, std::string path) const {
    for (size_t j = i + 1; j < steps_.size(); ++j) {
      const CommitStep& step = steps_[j];
      if (done_[j] && step.kind == CommitStep::kPlace && step.folder && HasPrefixFolder(path, step.from))
        path = step.to + path.substr(step.from.size());
    }
    return path;
  }

  // A sidecar that a move cut short left at its destination goes back to its object.
  void SettleSidecars() {
    for (size_t i = 0; i < steps_.size(); ++i)
      if (IsMove(i) && !Commit::SettleSidecars(Current(i, steps_[i].from), Current(i, steps_[i].to)))
        Log(FormatString("Could not move the sidecars of %s", steps_[i].to.c_str()));
  }

  bool HoldsObject(size_t i, const std::string& path) const {
    return Commit::Holds(path, steps_[i].device, steps_[i].inode);
  }

  // From the last step back, so that each step sees where the later ones moved its folder. A
  // move is done when its object stands at its destination. An object put aside may be gone from
  // its trash name already (deleted, swept): then the new object in its place tells.
  void FindDone() {
    for (size_t i = steps_.size(); i-- > 0;) {
      if (!IsMove(i)) continue;
      const CommitStep& step = steps_[i];
      done_[i] = HoldsObject(i, Current(i, step.to));
      if (step.kind == CommitStep::kAside && !done_[i] && i + 1 < steps_.size() &&
          steps_[i + 1].kind == CommitStep::kPlace && steps_[i + 1].to == step.from)
        done_[i] = done_[i + 1];
    }
  }

  // Every object still to be placed is there under its temporary name.
  bool CanFinish() const {
    for (size_t i = 0; i < steps_.size(); ++i)
      if (steps_[i].kind == CommitStep::kPlace && !done_[i] && !HoldsObject(i, Current(i, steps_[i].from)))
        return false;
    return true;
  }

  bool Move(const std::string& from, const std::string& to) {
    if (ConflictManager::Get().MoveWithRetry(from, to)) {
      ++moves_;
      return true;
    }
    failedFrom_ = from;
    failedTo_ = to;
    return false;
  }

  bool Finish() {
    std::vector<std::pair<std::string, std::string>> moved;
    for (size_t i = 0; i < steps_.size(); ++i) {
      if (!IsMove(i) || done_[i]) continue;
      std::string from = Current(i, steps_[i].from), to = Current(i, steps_[i].to);
      // The old object is not in the way any more: there is nothing to put aside.
      if (steps_[i].kind == CommitStep::kAside && !HoldsObject(i, from)) continue;
      if (!Move(from, to)) return false;
      done_[i] = true;
      moved.emplace_back(from, to);
    }
    if (!Commit::FlushFolders(Commit::ChangedFolders(moved))) Log("Could not flush the folders of the finished commit");
    DeleteOldObjects();
    return true;
  }

  void DeleteOldObjects() {
    for (size_t i = 0; i < steps_.size(); ++i) {
      const CommitStep& step = steps_[i];
      if (step.kind != CommitStep::kDelete || !Commit::Exists(step.from)) continue;
      // Only the object the commit meant to delete: a name may have been given to another since.
      if (!HoldsObject(i, step.from)) {
        Log(FormatString("Left %s: it is not the object the commit was to delete", step.from.c_str()));
        continue;
      }
      if (ConflictManager::Get().DeleteWithRetry(step.from))
        ++deletions_;
      else
        Log(FormatString("Could not delete %s", step.from.c_str()));
    }
  }

  // The run that made the finished commit did not do its work after it: what the commit placed
  // is left to the next install request as the install's own, to do that work again.
  void Adopt(const CommitJournal::Progress& progress) {
    if (progress.ended) return;
    std::vector<std::string> placed;
    for (size_t i = 0; i < steps_.size(); ++i)
      if (steps_[i].kind == CommitStep::kPlace && !HoldsObject(i, Current(i, steps_[i].from)))
        placed.push_back(Current(i, steps_[i].to));
    ConflictManager::Get().AdoptObjects(placed);
  }

  // Every move done is put back, newest first; then the temporaries of that run are deleted. A
  // temporary folder goes only when it is empty: only what the run made is deleted.
  bool Undo() {
    bool undone = true;
    for (size_t i = steps_.size(); i-- > 0;) {
      if (!IsMove(i) || !done_[i]) continue;
      if (Move(Current(i, steps_[i].to), Current(i, steps_[i].from)))
        done_[i] = false;
      else
        undone = false;
    }
    if (!undone) return false;
    for (size_t i = 0; i < steps_.size(); ++i) {
      const CommitStep& step = steps_[i];
      const std::string* temporary = step.kind == CommitStep::kPlace                ? &step.from
                                     : step.kind == CommitStep::kDelete && step.ours ? &step.to
                                                                                     : nullptr;
      if (!temporary || !HoldsObject(i, *temporary)) continue;
      if (ConflictManager::Get().DeleteWithRetry(*temporary))
        ++deletions_;
      else
        Log(FormatString("Could not delete %s", temporary->c_str()));
    }
    return true;
  }

  InstallerStatus RemoveJournal() {
    if (CommitJournal::Remove(journal_)) return InstallerStatus::OK;
    return InstallerStatus::MakeError(FormatLocalizedString(
        "{ErrorDeletingFile%s} {ContactTechSupport} (RecoverUnfinishedCommit)", journal_.c_str()));
  }

  std::string journal_;
  std::vector<CommitStep> steps_;
  std::vector<bool> done_;
  int moves_ = 0;
  int deletions_ = 0;
  std::string failedFrom_, failedTo_;
};

}  // namespace

InstallerStatus RecoverUnfinishedCommit(const std::string& installFolder) {
  for (const std::string& journal : CommitJournal::CandidatesFor(installFolder)) {
    std::vector<CommitStep> steps;
    CommitJournal::Progress progress;
    CommitJournal::ReadResult read = CommitJournal::Read(journal, &steps, &progress);
    if (read == CommitJournal::ReadResult::kMissing) continue;
    if (read == CommitJournal::ReadResult::kFailed)
      return InstallerStatus::MakeError(FormatLocalizedString(
          "{CouldntOpenFile%s} {ContactTechSupport} (RecoverUnfinishedCommit)", journal.c_str()));
    // A journal cut short was still being written: nothing was moved yet.
    InstallerStatus status =
        Recovery(journal, std::move(steps)).Run(read == CommitJournal::ReadResult::kComplete, progress);
    if (status.level >= InstallerStatus::kError) return status;
  }
  // Then the temporaries of a run that stopped before its commit ended: the journal's recovery
  // has put back or placed what it moved, so what still stands at a listed name is a leftover.
  for (const std::string& record : Commit::CreationRecordCandidates(installFolder))
    if (Commit::Exists(record)) Commit::DeleteRecordedObjects(record);
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
