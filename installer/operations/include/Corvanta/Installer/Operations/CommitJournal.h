// CommitJournal: the durable plan of one commit of the conflict manager, and the recovery of a
// commit that a killed process or a power failure left unfinished.
//
// Before the first rename of a commit the conflict manager writes the journal beside the install
// folder under a hidden name (mode 0600), flushed with its folder. It lists every step of the
// commit in the order made: the moves that put an old object aside under its trash name and a new
// one from its temporary name into place, then the deletions of the old objects. Once every move
// is made the journal is marked committed: the commit is past its point of no return, and the
// run's work after it (shortcuts, registry values, the install log) may replace what it placed.
// The journal is removed once the commit has been undone, or once the run that committed ends;
// one that must stay then (old objects left to delete) is marked ended. A journal that is found
// later belongs to a commit, or to the run of a commit, that did not end, and
// RecoverUnfinishedCommit completes or undoes it.
//
// Paths are kept in the file-system ('/') form. The functions belong to the thread that commits
// or recovers; two processes never commit into one install folder at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

struct CommitStep {
  enum Kind : char {
    kAside = 'A',   // an old object from its final name (from) to its trash name (to)
    kPlace = 'P',   // a new object from its temporary name (from) to its final name (to)
    kDelete = 'D',  // an object (from) deleted after every move succeeded
  };
  Kind kind = kPlace;
  bool folder = false;  // the object is a folder
  // Deletions: the object is a temporary of the install (it goes also when the commit is undone);
  // otherwise it is an old object that only a complete commit deletes.
  bool ours = false;
  std::string from;
  // Moves: the destination. Deletions of temporaries: where the temporary lies before the commit
  // (its folder may be renamed by the commit), so that an undone commit can delete it too.
  std::string to;
  // The object's identity on its volume when the commit was planned (0: unknown). Renames keep
  // it, so it tells a step done from one not done, and the planned object from whatever else may
  // stand at a name since.
  uint64_t device = 0;
  uint64_t inode = 0;

  bool operator==(const CommitStep&) const = default;
};

class CommitJournal {
 public:
  enum class ReadResult {
    kMissing,     // no journal
    kComplete,    // every step, as written
    kIncomplete,  // the writer stopped before the end: the steps read are there, nothing was moved
    kFailed,      // it could not be read or is no journal of ours (an error record says why)
  };

  // How far a complete journal's commit and its run came.
  struct Progress {
    bool committed = false;  // every move was made: the commit is finished, never undone
    bool ended = false;      // the run that committed ended (its work after the commit is done)
  };

  // Where the journal of a commit into the install folder (either form; "" for none) lies: in the
  // nearest existing folder above it, ".<install folder's name>.CommitJournal".
  static std::string PathFor(const std::string& installFolder);
  // Every place a journal for the install folder may lie: one per folder above it, nearest first
  // (a commit that made the folders above the install folder wrote its journal further up).
  static std::vector<std::string> CandidatesFor(const std::string& installFolder);

  // Creates the journal (never over an existing one), writes the steps, flushes the file and its
  // folder. On failure nothing of it stays and an error record says why.
  [[nodiscard]] static bool Write(const std::string& path, const std::vector<CommitStep>& steps);
  // A mark cut short by a crash counts as not written. *progress (when given) is filled for a
  // complete journal.
  static ReadResult Read(const std::string& path, std::vector<CommitStep>* steps, Progress* progress = nullptr);
  // Append the mark to a complete journal and flush it; false (with an error record) when it
  // could not be written.
  [[nodiscard]] static bool MarkCommitted(const std::string& path);
  [[nodiscard]] static bool MarkEnded(const std::string& path);
  // Deletes the journal and flushes its folder; false (with an error record) when it stays.
  [[nodiscard]] static bool Remove(const std::string& path);
};

// Looks for a journal of a commit into the install folder and finishes that commit when it was
// marked committed or every object it still has to move is there, or undoes it otherwise: the old
// objects come back from their trash names and the temporaries of that run are deleted. Only what
// the journal proves is moved or deleted: an object is taken for the journal's one only when its
// device and inode are those recorded. A commit finished for a run that did not end leaves the
// objects it placed to the conflict manager as the install's own (ConflictManager::AdoptObjects),
// so that the next install request over them does that run's work again. Logs what it did in the
// install log. OK when there was no journal or the commit was completed or undone; ERROR when the
// journal could not be read or the commit neither completed nor undone (the journal then stays for
// the next attempt). Then deletes the temporary objects that the creation record of a run stopped
// before its commit ended lists. Call it before anything else looks at the install folder.
InstallerStatus RecoverUnfinishedCommit(const std::string& installFolder);

}  // namespace Corvanta::Installer
