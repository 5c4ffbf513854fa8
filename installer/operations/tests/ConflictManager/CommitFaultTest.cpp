// Every step of an install that can fail is made to fail, once and for good: afterwards, when
// the run has swept and the next run has recovered, the tree is either the user's old one or the
// complete new one, byte for byte, and no journal is left.
#include <gtest/gtest.h>

#include "ConflictManager/CommitFixture.h"
#include "Corvanta/Installer/Operations/CommitJournal.h"
#include "Corvanta/Test/FaultInjection.h"

namespace Corvanta::Installer::Test {
namespace {

using Corvanta::Test::FaultInjection;
using Corvanta::Test::FileFault;

struct FaultKind {
  const char* name;
  FileFault fault;
};

class ConflictCommitFaults : public CommitFixture, public ::testing::WithParamInterface<FaultKind> {};

TEST_P(ConflictCommitFaults, EveryFailureLeavesTheOldTreeOrTheNewOne) {
  const FileFault fault = GetParam().fault;
  uint32_t calls;
  {
    Register();
    FaultInjection faults;
    ASSERT_TRUE(Install().committed);
    calls = faults.Calls(fault);
  }
  ASSERT_GT(calls, 0u);
  const Snapshot oldState = OldState(), newState = NewState();
  for (bool persistent : {false, true}) {
    for (uint32_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << (persistent ? "from call " : "call ") << n << " of " << calls);
      Restart();
      Register();
      Outcome outcome;
      {
        FaultInjection faults;
        if (persistent)
          faults.FailFrom(fault, n);
        else
          faults.FailNth(fault, n);
        outcome = Install();
        EXPECT_GT(faults.Injected(), 0u);
      }
      Sweep();
      Snapshot swept = Take();
      InstallerStatus recovery = RecoverUnfinishedCommit(Key("install"));
      EXPECT_EQ(recovery.level, InstallerStatus::kSuccess) << recovery.message;
      Snapshot recovered = Take();
      EXPECT_FALSE(Corvanta::Test::TempDir::Exists(JournalPath()));
      if (outcome.committed) {
        EXPECT_EQ(Differences(recovered, newState), "");
      } else {
        EXPECT_EQ(Differences(recovered, oldState), "");
        // Nothing stood half-written at a final name even before the recovery.
        for (const auto& [path, value] : swept) {
          bool known = (oldState.count(path) && value == oldState.at(path)) || (newState.count(path) && value == newState.at(path));
          EXPECT_TRUE(known || !(oldState.count(path) || newState.count(path))) << path;
        }
      }
      // A fault that only delays a step costs the install nothing.
      if (!persistent) {
        EXPECT_TRUE(outcome.committed || fault == FileFault::kCreate || fault == FileFault::kWrite ||
                    fault == FileFault::kFlush || fault == FileFault::kClose);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, ConflictCommitFaults,
                         ::testing::Values(FaultKind{"Move", FileFault::kRename}, FaultKind{"Delete", FileFault::kDelete},
                                           FaultKind{"RemoveDirectory", FileFault::kRemoveDirectory},
                                           FaultKind{"Create", FileFault::kCreate}, FaultKind{"Write", FileFault::kWrite},
                                           FaultKind{"Flush", FileFault::kFlush}, FaultKind{"Close", FileFault::kClose}),
                         [](const ::testing::TestParamInfo<FaultKind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Corvanta::Installer::Test
