// The process is killed at every step of the commit: a child installs and dies by SIGKILL just
// before its nth file-system request of the commit; the next run's recovery then leaves the old
// tree (the journal was not complete yet) or the complete new one, and no journal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ConflictManager/CommitFixture.h"
#include "Corvanta/Installer/CommitJournal.h"
#include "Corvanta/Installer/ConflictManager.h"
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
      bool ok = manager.CreateAllObjects(results) && WriteNewFiles();
      plan.armed = true;
      ok = ok && manager.ResolveConflicts(results);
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
};

TEST_F(ConflictCommitKill, RecoveryAfterAKillAtAnyStepLeavesTheOldTreeOrTheNewOne) {
  const Snapshot oldState = OldState(), newState = NewState();
  bool killed = true;
  uint32_t step = 1, early = 0, late = 0;
  for (; killed && step < 500; ++step) {
    SCOPED_TRACE(testing::Message() << "killed before step " << step);
    Restart();
    Register();
    killed = InstallInChildKilledAt(step);
    std::vector<CommitStep> steps;
    bool complete = CommitJournal::Read(JournalPath(), &steps) == CommitJournal::ReadResult::kComplete;
    // The next run: a fresh record, nothing of the killed run's names known.
    ConflictManager::Get().Reset();
    EXPECT_EQ(RecoverUnfinishedCommit(Key("install")).level, InstallerStatus::kSuccess);
    EXPECT_FALSE(Corvanta::Test::TempDir::Exists(JournalPath()));
    Snapshot recovered = Take();
    if (complete || !killed) {
      late += killed;
      EXPECT_EQ(Differences(recovered, newState), "");
      continue;
    }
    ++early;
    // Killed before the journal was complete: nothing was moved. Only the run's temporaries,
    // which a journal cut short may not list, can be left beside the old tree.
    for (auto it = recovered.begin(); it != recovered.end();)
      it = !oldState.count(it->first) && it->first.find(".temp") != std::string::npos ? recovered.erase(it) : std::next(it);
    EXPECT_EQ(Differences(recovered, oldState), "");
  }
  EXPECT_FALSE(killed) << "the commit did not end within 500 steps";
  // Kills while the journal was written and kills after it, during the moves and deletions.
  EXPECT_GE(early, 2u);
  EXPECT_GT(late, 20u);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
