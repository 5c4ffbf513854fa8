#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Corvanta/Installer/Operations/CommitJournal.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

using Corvanta::Test::TempDirTest;

class ConflictCommitJournal : public TempDirTest {
 protected:
  // Names may hold any byte but NUL: spaces, a newline, digits and colons that look like lengths.
  std::vector<CommitStep> Steps() const {
    return {
        {CommitStep::kAside, true, false, temp.Join("a b"), temp.Join("a b.Trash"), 64769, 1234567},
        {CommitStep::kPlace, false, true, temp.Join("line\nbreak.temp"), temp.Join("line\nbreak"), 1, 2},
        {CommitStep::kDelete, false, false, temp.Join("12:34 End 1"), "", 3, 4},
        {CommitStep::kDelete, true, true, temp.Join("new/x.temp"), temp.Join("new.temp/x.temp"), 5, 6},
    };
  }
  std::string Path() const { return temp.Join(".install.CommitJournal"); }
};

TEST_F(ConflictCommitJournal, StepsComeBackAsWrittenFromAFileOnlyItsOwnerCanRead) {
  ASSERT_TRUE(CommitJournal::Write(Path(), Steps()));
  struct stat st;
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  std::vector<CommitStep> read;
  EXPECT_EQ(CommitJournal::Read(Path(), &read), CommitJournal::ReadResult::kComplete);
  EXPECT_EQ(read, Steps());
  // Never over a journal that is there: that one belongs to a commit still to be recovered.
  EXPECT_FALSE(CommitJournal::Write(Path(), {}));
  EXPECT_EQ(CommitJournal::Read(Path(), &read), CommitJournal::ReadResult::kComplete);
  EXPECT_EQ(read, Steps());
  ASSERT_TRUE(CommitJournal::Remove(Path()));
  EXPECT_EQ(CommitJournal::Read(Path(), &read), CommitJournal::ReadResult::kMissing);
}

// A writer killed at any byte leaves a journal that is told from a complete one.
TEST_F(ConflictCommitJournal, EveryCutIsIncompleteAndDamageIsAFailure) {
  ASSERT_TRUE(CommitJournal::Write(Path(), Steps()));
  const std::string text = Corvanta::Test::TempDir::ReadFile(Path());
  ASSERT_TRUE(CommitJournal::Remove(Path()));
  for (size_t length = 0; length < text.size(); ++length) {
    SCOPED_TRACE(length);
    temp.WriteFile(".install.CommitJournal", text.substr(0, length));
    std::vector<CommitStep> read;
    EXPECT_EQ(CommitJournal::Read(Path(), &read), CommitJournal::ReadResult::kIncomplete);
    // What it lists is a true prefix of the steps.
    ASSERT_LE(read.size(), Steps().size());
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], Steps()[i]);
  }
  struct Case {
    const char* name;
    std::string text;
  } damaged[] = {
      {"another file", "some user file\n"},
      {"a wrong count", text.substr(0, text.rfind("End ")) + "End 3\n"},
      {"bytes after the end", text + "x"},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.name);
    temp.WriteFile(".install.CommitJournal", c.text);
    std::vector<CommitStep> read;
    EXPECT_EQ(CommitJournal::Read(Path(), &read), CommitJournal::ReadResult::kFailed);
  }
}

// The marks that the commit appends come back with the steps; a mark cut short by a crash is no
// mark, and anything else after the end line is damage.
TEST_F(ConflictCommitJournal, MarksComeBackAndAMarkCutShortIsNone) {
  ASSERT_TRUE(CommitJournal::Write(Path(), Steps()));
  const std::string planned = Corvanta::Test::TempDir::ReadFile(Path());
  ASSERT_TRUE(CommitJournal::MarkCommitted(Path()));
  const std::string committed = Corvanta::Test::TempDir::ReadFile(Path());
  ASSERT_TRUE(CommitJournal::MarkEnded(Path()));
  const std::string ended = Corvanta::Test::TempDir::ReadFile(Path());
  ASSERT_LT(planned.size(), committed.size());
  ASSERT_LT(committed.size(), ended.size());
  for (size_t length = planned.size(); length <= ended.size(); ++length) {
    SCOPED_TRACE(length);
    temp.WriteFile(".install.CommitJournal", ended.substr(0, length));
    std::vector<CommitStep> read;
    CommitJournal::Progress progress;
    ASSERT_EQ(CommitJournal::Read(Path(), &read, &progress), CommitJournal::ReadResult::kComplete);
    EXPECT_EQ(read, Steps());
    EXPECT_EQ(progress.committed, length >= committed.size());
    EXPECT_EQ(progress.ended, length == ended.size());
  }
  struct Case {
    const char* name;
    std::string text;
  } damaged[] = {
      {"ended before it was committed", planned + "Ended\n"},
      {"bytes after a mark", committed + "x"},
      {"bytes after the last mark", ended + "\n"},
  };
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.name);
    temp.WriteFile(".install.CommitJournal", c.text);
    std::vector<CommitStep> read;
    EXPECT_EQ(CommitJournal::Read(Path(), &read), CommitJournal::ReadResult::kFailed);
  }
}

TEST_F(ConflictCommitJournal, AFailedWriteLeavesNoJournal) {
  for (Corvanta::Test::FileFault fault :
       {Corvanta::Test::FileFault::kCreate, Corvanta::Test::FileFault::kWrite, Corvanta::Test::FileFault::kFlush,
        Corvanta::Test::FileFault::kClose}) {
    SCOPED_TRACE(int(fault));
    {
      Corvanta::Test::FaultInjection faults;
      faults.FailNth(fault, 1);
      EXPECT_FALSE(CommitJournal::Write(Path(), Steps()));
    }
    EXPECT_FALSE(Corvanta::Test::TempDir::Exists(Path()));
  }
}

// The journal lies beside the install folder, or above it where the folders the install makes
// do not exist yet; recovery looks in every such place.
TEST_F(ConflictCommitJournal, LiesBesideTheInstallFolderOrItsNearestExistingParent) {
  temp.MakeFolder("games");
  EXPECT_EQ(CommitJournal::PathFor(temp.Join("games/Product/")), temp.Join("games/.Product.CommitJournal"));
  EXPECT_EQ(CommitJournal::PathFor(temp.Join("new/deeper/Product")), temp.Join(".Product.CommitJournal"));
  std::vector<std::string> candidates = CommitJournal::CandidatesFor(temp.Join("new/Product"));
  ASSERT_GE(candidates.size(), 2u);
  EXPECT_EQ(candidates[0], temp.Join("new/.Product.CommitJournal"));
  EXPECT_EQ(candidates[1], temp.Join(".Product.CommitJournal"));
  EXPECT_EQ(CommitJournal::PathFor(""), "");
}

}  // namespace
}  // namespace Corvanta::Installer
