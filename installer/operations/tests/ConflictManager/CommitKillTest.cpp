// The process is killed at every step of the install: a child pre-creates, writes and commits, and
// dies by SIGKILL just before its nth file-system request; the next run's recovery then leaves
// the old tree (the journal was not complete yet) or the complete new one, and neither a journal
// nor a creation record nor any temporary of the killed run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ConflictManager/Commit/CreationRecord.h"
#include "ConflictManager/CommitFixture.h"
#include "Corvanta/Installer/Operations/CommitJournal.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Test/FaultInjection.h"

namespace Corvanta::Installer::Test {
namespace {

using Corvanta::Test::FaultInjection;
using Corvanta::Test::FileFault;

struct KillPlan {
  bool armed = false;
  uint32_t seen = 0;
  uint32_t target = 0;
};

void KillAtTarget(FileFault, const File::Request*, void* context) {
  auto* plan = static_cast<KillPlan*>(context);
  if (plan->armed && ++plan->seen == plan->target) kill(getpid(), SIGKILL);
}

class ConflictCommitKill : public CommitFixture {
 protected:
  // True when the child was killed, false when it ran to its end.
  bool InstallInChildKilledAt(uint32_t step) {
    pid_t child = fork();
    if (child == 0) {
      KillPlan plan;
      plan.target = step;
      FaultInjection faults;
      faults.SetHook(KillAtTarget, &plan);
      ConflictManager& manager = ConflictManager::Get();
      std::vector<InstallerStatus> results;
      plan.armed = true;
      bool ok = manager.CreateAllObjects(results) && WriteNewFiles() && manager.ResolveConflicts(results);
      manager.EndCommit(results);
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), SIGKILL);
      return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the install failed in the child";
    return false;
  }


  // What the kills found, before the next run's recovery, in the files that their writers make.
  struct WriterWindows {
    uint32_t listedNotMade = 0;  // the record lists a file its writer has not made yet
    uint32_t partlyWritten = 0;  // a file its writer made holds part of its bytes
  };
  WriterWindows Look() const {
    WriterWindows seen;
    std::vector<Commit::CreatedObject> listed;
    if (!Commit::ReadCreationRecord(temp.Join(".install.CreatedObjects"), &listed)) return seen;
    for (const Commit::CreatedObject& object : listed) {
      if (!object.byWriter) continue;
      if (!Corvanta::Test::TempDir::Exists(object.path)) {
        ++seen.listedNotMade;
        continue;
      }
      const std::string bytes = Corvanta::Test::TempDir::ReadFile(object.path);
      for (const char* relative : {"install/new.txt", "install/newdir/n.txt", "install/x", "install/sub/c.txt"})
        if (bytes.size() < NewBytes(relative).size() && NewBytes(relative).compare(0, bytes.size(), bytes) == 0)
          ++seen.partlyWritten;
    }
    return seen;
  }

  // Kills the install at every step in turn until one runs to its end.
  WriterWindows KillAtEveryStep() {
    const Snapshot oldState = OldState(), newState = NewState();
    WriterWindows windows;
    bool killed = true, journalWritten = false;
    uint32_t step = 1, early = 0, late = 0;
    for (; killed && step < 500; ++step) {
      SCOPED_TRACE(testing::Message() << "killed before step " << step);
      Restart();
      Register();
      killed = InstallInChildKilledAt(step);
      std::vector<CommitStep> steps;
      // Once a kill found the journal complete, every later one comes after it was written.
      journalWritten =
          journalWritten || CommitJournal::Read(JournalPath(), &steps) == CommitJournal::ReadResult::kComplete;
      const WriterWindows seen = Look();
      windows.listedNotMade += seen.listedNotMade != 0;
      windows.partlyWritten += seen.partlyWritten != 0;
      // The next run: a fresh record, nothing of the killed run's names known.
      ConflictManager::Get().Reset();
      EXPECT_EQ(RecoverUnfinishedCommit(Key("install")).level, InstallerStatus::kSuccess);
      EXPECT_FALSE(Corvanta::Test::TempDir::Exists(JournalPath()));
      Snapshot recovered = Take();
      if (journalWritten || !killed) {
        late += killed;
        EXPECT_EQ(Differences(recovered, newState), "");
        continue;
      }
      ++early;
      EXPECT_EQ(Differences(recovered, oldState), "");
    }
    EXPECT_FALSE(killed) << "the commit did not end within 500 steps";
    // Kills while the objects were made and written and the journal was written, and kills after
    // it, during the moves and deletions.
    EXPECT_GE(early, 10u);
    EXPECT_GT(late, 20u);
    return windows;
  }
};

TEST_F(ConflictCommitKill, RecoveryAfterAKillAtAnyStepLeavesTheOldTreeOrTheNewOne) { KillAtEveryStep(); }

// The files left to their writers: kills after the record listed them and before a writer made
// one, and while a writer filled one, leave nothing of them after the recovery.
TEST_F(ConflictCommitKill, FilesThatTheirWritersMakeLeaveNothingAfterAKillAtAnyStep) {
  writersMakeFiles = true;
  const WriterWindows windows = KillAtEveryStep();
  EXPECT_GE(windows.listedNotMade, 4u);
  EXPECT_GE(windows.partlyWritten, 4u);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
