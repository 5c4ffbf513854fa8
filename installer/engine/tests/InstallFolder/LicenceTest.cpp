// The licence sheet: its answer, the missing licence file, and the unpack thread it starts.
#include <string>

#include "Corvanta/Installer/Engine/DataUnpacking.h"
#include "Corvanta/Installer/Engine/Test/DataUnpackingTesting.h"
#include "InstallFolder/InstallFolderFixture.h"

namespace InstallFolderTests {
namespace {

// Answers the licence file's lookup with a path or with an error.
class LicenceLocator final : public DataFileLocator {
 public:
  // The path is only handed on to the recording bridge, so no such file has to exist. A failure is
  // merged into the caller's status, which is how its text reaches the result of ShowEULA.
  std::string ResolveDataPath(const char* name, InstallerStatus& status, bool) override {
    asked = name;
    if (!found) {
      status.Merge(InstallerStatus::MakeError("no licence"));
      return "";
    }
    return "/data/EULA.html";
  }
  bool found = true;
  std::string asked;
};

class LicenceTest : public InstallFolderTest {
 protected:
  // The base goes first because it installs the bridge and clears the engine state that the sheets
  // work on.
  void SetUp() override {
    InstallFolderTest::SetUp();
    SetDataFileLocator(&locator);
    Testing::ResetUIDataUnpack();
  }
  void TearDown() override {
    // The unpack a sheet started (it finds no UI data here) ends before anything else changes.
    (void)WaitForUIDataUnpack();
    Testing::ResetUIDataUnpack();
    // The locator is a member of this fixture, so it is unhooked before the fixture is destroyed.
    SetDataFileLocator(nullptr);
    InstallFolderTest::TearDown();
  }
  LicenceLocator locator;
};

TEST_F(LicenceTest, TheLastButtonPressedDecides) {
  InstallerLocalization.Set("Agree", "&Agree");
  InstallerLocalization.Set("Disagree", "&Disagree");
  // Button 1 agrees and 2 declines. The 2 in the middle shows that declining withdraws an earlier
  // agreement, and the last 1 that agreeing again restores it.
  bridge.ScriptLicence({1, 2, 1});
  InstallerEngine& engine = GetInstallerEngine();
  const bool expected[] = {true, false, true};
  for (bool agreed : expected) {
    EXPECT_EQ(ShowEULA().level, InstallerStatus::kSuccess);
    EXPECT_EQ(engine.IsEULAAgreed(), agreed);
  }
  EXPECT_EQ(locator.asked, "EULA.html");
  std::vector<RecordingBridge::Call> sheets = bridge.Calls("ShowRtfSheet");
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0].texts, (std::vector<std::string>{"/data/EULA.html", "&Agree", "&Disagree"}));
  EXPECT_TRUE(sheets[0].flag) << "scrolled to the end";
}

TEST_F(LicenceTest, MissingLicenceShowsNoSheetAndKeepsTheEarlierAnswer) {
  InstallerEngine& engine = GetInstallerEngine();
  // The fixture starts with the licence not agreed, so this first sheet has to be accepted for the
  // later check to show an answer being kept.
  bridge.ScriptLicence({1});
  (void)ShowEULA();
  locator.found = false;
  InstallerStatus status = ShowEULA();
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(status.message, "no licence");
  EXPECT_TRUE(engine.IsEULAAgreed());
  EXPECT_EQ(CountOf("ShowRtfSheet"), 1u);
}

TEST_F(LicenceTest, OnlyTheFirstSheetStartsTheUnpackThread) {
  InstallerEngine& engine = GetInstallerEngine();
  (void)ShowEULA();
  (void)ShowEULA();
  // Nothing waits between the two sheets, so the second may meet a running or a finished unpack;
  // the loop below sets each state by hand to cover both.
  EXPECT_EQ(CountOf("BeginThread"), 1u);
  (void)WaitForUIDataUnpack();
  EXPECT_EQ(engine.GetUnpackState(), EngineService::kUnpackFinished);
  for (int32_t state : {EngineService::kUnpackRunning, EngineService::kUnpackFinished}) {
    engine.SetUnpackState(state);
    // Drops the calls of the passes before, so the count belongs to this state alone.
    bridge.ClearCalls();
    (void)ShowEULA();
    EXPECT_EQ(CountOf("BeginThread"), 0u) << state;
  }
  locator.found = false;
  // Without this reset, the finished state left by the loop could by itself explain a count of 0.
  Testing::ResetUIDataUnpack();
  (void)ShowEULA();
  EXPECT_EQ(CountOf("BeginThread"), 0u) << "no licence sheet, no unpacking";
}

}  // namespace
}  // namespace InstallFolderTests
