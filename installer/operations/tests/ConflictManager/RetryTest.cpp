/*
 * Drives the move and delete retry loops against injected file faults, with a fake clock so that
 * minutes of pauses cost no real time. The faults decide which attempts fail, each pause advances
 * the clock, and the install log is read back to check attempt counts and elapsed times. The sleep
 * hook, the retry limits, the installer state and the log outlive a test, so the fixture puts them
 * back around each one. Two tests use no faults and check instead what happens to sidecar files
 * and to links.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ConflictManager/Commit/CommitInternal.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/Test/ConflictManagerTesting.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

using Corvanta::Test::FaultInjection;
using Corvanta::Test::FileFault;

// The sleep hook is a plain function without a context argument, so it reaches the running test's
// clock through this pointer. It is null outside a test.
Corvanta::Test::FakeClock* theClock = nullptr;
void FakeSleep(uint32_t ms) { theClock->AdvanceMs(ms); }

class ConflictCommitRetry : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    theClock = &clock;
    Testing::SetRetrySleep(FakeSleep);
    Testing::ResetRetryLimits();
    GetInstallLog().ClearInstallLog();
  }
  void TearDown() override {
    // The hook goes first: FakeSleep dereferences theClock, which is set to null below.
    Testing::SetRetrySleep(nullptr);
    Testing::ResetRetryLimits();
    // A test may have added consumed disk space, which raises the time limit; left in place it
    // would change the attempt counts of later tests.
    GetInstallerState().Reset();
    GetInstallLog().ClearInstallLog();
    theClock = nullptr;
  }
  // The install log's lines of this run (the file starts with the product's name, then the lines).
  std::vector<std::string> LogLines() const {
    std::string file = temp.Join("log.html");
    EXPECT_EQ(GetInstallLog().WriteInstallLog(file).level, InstallerStatus::kSuccess);
    std::string text = Corvanta::Test::TempDir::ReadFile(file);
    std::vector<std::string> lines;
    // Only text that ends in CR LF counts as a line; an unterminated rest is dropped.
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    if (!lines.empty()) {
      // Cuts the product's name off the first line. npos is the largest size_t, so the minimum is
      // whichever word was found; if neither was, the line stays whole.
      size_t start = std::min(lines.front().find("Error "), lines.front().find("Failed "));
      lines.front().erase(0, start == std::string::npos ? 0 : start);
    }
    return lines;
  }
  // The manager is given paths in Windows form, while the TempDir helpers take the '/' form.
  std::string Key(const std::string& relative) const { return PathToWindows(temp.Join(relative)); }

  Corvanta::Test::FakeClock clock;
};

// The limit is 60 ms per 1,000,000 bytes, rounded down and kept between 5,000 and 300,000 ms.
// 83,350,000 bytes give exactly 5,001 ms, one byte less still gives 5,000. The largest uint64_t
// must end at the upper bound and not wrap round to a small limit.
TEST(ConflictCommitRetryLimit, GrowsWithTheDataWritten) {
  struct Case {
    uint64_t bytes;
    uint32_t ms;
  } cases[] = {
      {0, 5000},
      {83349999, 5000},
      {83350000, 5001},
      {1000000000, 60000},
      {4999999999ull, 299999},
      {5000000000ull, 300000},
      {UINT64_MAX, 300000},
  };
  for (const Case& c : cases) EXPECT_EQ(Testing::RetryLimitMs(c.bytes), c.ms) << c.bytes;
}

// Pauses of 100, 200, ... ms: after ten retries 5,500 ms have passed, past the 5,000 ms limit.
TEST_F(ConflictCommitRetry, AMoveThatKeepsFailingGivesUpAtTheTimeLimit) {
  temp.WriteFile("from", "data");
  FaultInjection faults;
  faults.FailFrom(FileFault::kRename, 1);
  EXPECT_FALSE(ConflictManager::Get().MoveWithRetry(Key("from"), Key("to")));
  // The tenth attempt comes at 4,500 ms, still within the limit, so one more pause of 1,000 ms and
  // an eleventh attempt follow.
  EXPECT_EQ(faults.Calls(FileFault::kRename), 11u);
  std::vector<std::string> lines = LogLines();
  // Each failed attempt logs one line: ten that announce a retry and the final one that gives up.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.front(), "Error moving " + Key("from") + " to " + Key("to") + ".  Will retry.  (1 attempt(s) in 0ms)");
  EXPECT_EQ(lines.back(), "Failed to move " + Key("from") + " to " + Key("to") + ".  (11 attempt(s) in 5500ms)");
  EXPECT_TRUE(Corvanta::Test::TempDir::Exists(temp.Join("from")));
}

// With the longest limit the attempt count ends the loop: 49 pauses make 122,500 ms.
TEST_F(ConflictCommitRetry, ADeletionThatKeepsFailingGivesUpAfterFiftyAttempts) {
  temp.WriteFile("file", "data");
  // The time limit depends on the disk space consumed so far; this amount brings it to its maximum
  // of 300,000 ms, which the pauses of this test don't reach.
  GetInstallerState().AddConsumedDiskSpace(5000000000ull);
  FaultInjection faults;
  faults.FailFrom(FileFault::kDelete, 1);
  EXPECT_FALSE(ConflictManager::Get().DeleteWithRetry(Key("file")));
  EXPECT_EQ(faults.Calls(FileFault::kDelete), 50u);
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines.back(), "Failed to delete " + Key("file") + ".  (50 attempt(s) in 122500ms)");
}

TEST_F(ConflictCommitRetry, ABriefFailureIsOvercomeAndNothingToActOnIsNoAttempt) {
  temp.WriteFile("file", "data");
  temp.MakeFolder("folder");
  {
    FaultInjection faults;
    // Only the first call of each kind fails, so the file and the folder each need a second
    // attempt. The count of two injected faults shows that both deletions really met theirs.
    faults.FailNth(FileFault::kDelete, 1);
    faults.FailNth(FileFault::kRemoveDirectory, 1);
    EXPECT_TRUE(ConflictManager::Get().DeleteWithRetry(Key("file")));
    EXPECT_TRUE(ConflictManager::Get().DeleteWithRetry(Key("folder")));
    EXPECT_EQ(faults.Injected(), 2u);
  }
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(temp.Join("file")));
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(temp.Join("folder")));
  // One retry line for each object; an attempt that succeeds logs nothing.
  EXPECT_EQ(LogLines().size(), 2u);
  // Emptied so that the check at the end sees only what the next three calls log.
  GetInstallLog().ClearInstallLog();
  // The file is already gone. A missing source or an empty path returns false at once, without a
  // pause or a log line.
  EXPECT_FALSE(ConflictManager::Get().DeleteWithRetry(Key("file")));
  EXPECT_FALSE(ConflictManager::Get().MoveWithRetry(Key("file"), Key("other")));
  EXPECT_FALSE(ConflictManager::Get().DeleteWithRetry(""));
  EXPECT_TRUE(LogLines().empty());
}

// A link to a folder is deleted as the link; what it points to stays.
// While the commit places its objects, a folder without hidden names needs no sidecar lookups;
// one with any hidden name, and every folder outside the placing, still has its sidecars carried
// along with their objects.
TEST_F(ConflictCommitRetry, MovesInAFolderWithoutHiddenNamesSkipOnlyTheSidecarLookups) {
  ConflictManager& manager = ConflictManager::Get();
  for (const char* folder : {"plain", "hidden"}) std::filesystem::create_directory(temp.Join(folder));
  temp.WriteFile("plain/a", "a");
  temp.WriteFile("hidden/a", "a");
  temp.WriteFile("hidden/.a.rsrc", "fork of a");
  {
    // The list may hold a folder twice or one that doesn't exist. A missing folder doesn't count
    // as free of sidecars, and neither does one with a hidden name. The answers hold only while
    // this object lives.
    const Commit::SidecarFreeFolders listed({Key("plain"), Key("hidden"), Key("missing"), Key("plain")});
    EXPECT_TRUE(Commit::IsSidecarFree(temp.Join("plain")));
    EXPECT_FALSE(Commit::IsSidecarFree(temp.Join("hidden")));
    EXPECT_FALSE(Commit::IsSidecarFree(temp.Join("missing")));
    EXPECT_TRUE(manager.MoveWithRetry(Key("plain\\a"), Key("plain\\b")));
    // This folder has a hidden name, so the lookup still runs and .a.rsrc becomes .b.rsrc together
    // with its object.
    EXPECT_TRUE(manager.MoveWithRetry(Key("hidden\\a"), Key("hidden\\b")));
    EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("plain/b")), "a");
    EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("hidden/.b.rsrc")), "fork of a");
    EXPECT_FALSE(std::filesystem::exists(temp.Join("hidden/.a.rsrc")));
  }
  // The same folder was free of sidecars inside the block; once the list is gone, lookups are the
  // rule again.
  EXPECT_FALSE(Commit::IsSidecarFree(temp.Join("plain")));
  // Outside the placing the sidecar that appeared is looked up and carried again.
  temp.WriteFile("plain/.b.rsrc", "fork of b");
  EXPECT_TRUE(manager.MoveWithRetry(Key("plain\\b"), Key("plain\\c")));
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("plain/.c.rsrc")), "fork of b");
}

TEST_F(ConflictCommitRetry, ALinkIsDeletedAsTheLink) {
  temp.MakeFolder("outside");
  // A file inside the target shows whether the deletion followed the link.
  temp.WriteFile("outside/kept", "data");
  ASSERT_EQ(symlink(temp.Join("outside").c_str(), temp.Join("link").c_str()), 0);
  EXPECT_TRUE(ConflictManager::Get().DeleteWithRetry(Key("link")));
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(temp.Join("link")));
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("outside/kept")), "data");
}

}  // namespace
}  // namespace Corvanta::Installer
