// Preparing pages on a recording engine: the file list loaded once and again after the options
// changed, the disk space shown, the engine reset by the main page and never under the install
// thread; and the install folder shown by the folder pages.
#include <string>

#include "Corvanta/Frontend/Pages/Test/PagePreparationTesting.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

using Installer::InstallerStatus;
using Installer::PageLocalization;
using Installer::TheConditions;

// Swaps the engine's reset, file-list load and space query for lambdas that count calls in one
// static record, then prepares pages through the fixture's ui and checks the counts, conditions
// and expanded page symbols. The record and the conditions outlive a test, so the fixture clears
// the record when it is built and puts the conditions, page symbols and engine hooks back when it
// is destroyed. Two further tests leave the counters alone and check how the install folder and
// the earlier folder reach the page's symbols.
struct Recorded {
  int resets = 0;
  int loads = 0;
  // Default-built, it lets preparation end in kSuccess; a test assigns an error here to make the
  // next load fail.
  InstallerStatus load;
};
// The lambdas capture nothing, so they and the test bodies meet at this one object.
Recorded& Engine() {
  static Recorded recorded;
  return recorded;
}

class PagesPreparePage : public PagesTest {
 protected:
  PagesPreparePage() {
    Engine() = {};
    Testing::PreparationEngine engine;
    engine.reset = [] { ++Engine().resets; };
    engine.loadFileList = [] {
      ++Engine().loads;
      return Engine().load;
    };
    // Shown as "3.50", so the page counts a GB as 1000000000 bytes; with 1073741824 it would read
    // 3.26.
    engine.requiredSpace = [] { return uint64_t(3500000000); };
    Testing::SetPreparationEngine(engine);
    PageLocalization.Set("InstallEstimatedDiskSpace", "Needs {EstimatedDiskSpace} GB");
  }
  ~PagesPreparePage() override {
    Testing::SetPreparationEngine({});
    // Conditions are shared by the whole process: a FileListFirstTimeLoaded left set would keep
    // the next test's first page from loading the list.
    for (const char* name : {"OptionsChanged", "FileListFirstTimeLoaded", "InstallAgainButtonClicked"})
      TheConditions.SetCondition(name, false);
    PageLocalization.Clear();
  }
  // Puts the key in braces and expands it, so a symbol is read back the way page text would read
  // it.
  static std::string Page(const char* key) { return PageLocalization.Expand((std::string("{") + key + "}").c_str()); }
};

TEST_F(PagesPreparePage, TheFileListLoadsOnceAndAgainAfterTheOptionsChanged) {
  EXPECT_EQ(ui.PreparePage("InstallerInfo.xml").level, InstallerStatus::kSuccess);
  // The second preparation finds the list already loaded, so the count below stays at 1.
  EXPECT_EQ(ui.PreparePage("InstallerInfo.xml").level, InstallerStatus::kSuccess);
  EXPECT_EQ(Engine().loads, 1);
  EXPECT_EQ(Page("EstimatedDiskSpace"), "3.50");
  // The inner placeholder is still there: one expansion does not go on into the text it has just
  // put in.
  EXPECT_EQ(Page("InstallEstimatedDiskSpaceInfo"), "Needs {EstimatedDiskSpace} GB");
  EXPECT_EQ(Page("InstallTargetPath"), temp.Path() + "/");
  EXPECT_TRUE(TheConditions.IsSet("FileListFirstTimeLoaded"));

  // Outweighs FileListFirstTimeLoaded, which is still set, and forces one more load.
  TheConditions.SetCondition("OptionsChanged", true);
  (void)ui.PreparePage("InstallerInfo.xml");
  EXPECT_EQ(Engine().loads, 2);
  // The reload uses the condition up; left set, it would make later preparations load again.
  EXPECT_FALSE(TheConditions.IsSet("OptionsChanged"));
  EXPECT_EQ(Engine().resets, 0);
}

TEST_F(PagesPreparePage, AFileListThatFailsStopsThePage) {
  // A marker value: if it survives, preparation stopped at the failed load before writing the disk
  // space.
  PageLocalization.Set("EstimatedDiskSpace", "before");
  Engine().load = InstallerStatus::MakeError("The file list is damaged.");
  const InstallerStatus result = ui.PreparePage("InstallerInfo.xml");
  EXPECT_EQ(result.level, InstallerStatus::kError);
  EXPECT_EQ(result.message, "The file list is damaged.");
  EXPECT_EQ(Page("EstimatedDiskSpace"), "before");
  // Set only after a load that succeeded, which is why the next preparation tries again.
  EXPECT_FALSE(TheConditions.IsSet("FileListFirstTimeLoaded"));
  Engine().load = {};
  (void)ui.PreparePage("InstallerInfo.xml");
  // The failed attempt counts too: 1 that failed and 1 that succeeded.
  EXPECT_EQ(Engine().loads, 2);  // tried again
}

TEST_F(PagesPreparePage, TheMainPageResetsTheEngineButNeverUnderTheInstallThread) {
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  struct Case {
    const char* name;
    const char* page;
    bool busy;
    bool started;
    bool complete;
    // Serves two checks: the number of resets, and, when it is 1, that OptionsChanged was set
    // along with the reset.
    int resets;
  } cases[] = {
      {"the main page", "MainPage.xml", false, false, false, 1},
      {"the main page while the install thread runs", "MainPage.xml", true, true, false, 0},
      {"the install request's own failure page", "InstallCompletePage.xml", true, false, false, 1},
      {"the completion page before the install", "InstallCompletePage.xml", false, false, false, 1},
      {"the completion page of a finished install", "InstallCompletePage.xml", false, false, true, 0},
      {"another page", "Installing.xml", false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is built once for the whole table, so each row has to start from zero itself.
    Engine().resets = 0;
    // A row that resets the engine leaves this set, and the next row would then pass or fail on
    // old state.
    TheConditions.SetCondition("OptionsChanged", false);
    TheConditions.SetCondition("InstallComplete", c.complete);
    // Only busy and started together stand for a running install thread; busy alone, as in the
    // failure page's row, still allows the reset.
    engine.SetBusy(c.busy);
    engine.SetInstallStarted(c.started);
    EXPECT_EQ(ui.PreparePage(c.page).level, InstallerStatus::kSuccess);
    EXPECT_EQ(Engine().resets, c.resets);
    EXPECT_EQ(TheConditions.IsSet("OptionsChanged"), c.resets == 1);
  }
  // Nor is the file list loaded again under the install thread; the page still shows.
  engine.SetBusy(true);
  engine.SetInstallStarted(true);
  // Would force a load at any other time, so the count of 0 below is due to the two flags above.
  TheConditions.SetCondition("OptionsChanged", true);
  EXPECT_EQ(ui.PreparePage("InstallerInfo.xml").level, InstallerStatus::kSuccess);
  EXPECT_EQ(Engine().loads, 0);
  // The required space is still asked for and shown, although no load came before it.
  EXPECT_EQ(Page("EstimatedDiskSpace"), "3.50");
}

TEST_F(PagesPreparePage, TheFolderAndThePageSymbolComeIntoLine) {
  Installer::InstallerState& state = Installer::GetInstallerState();
  // The engine's folder is shown.
  state.installFolder = "\\Games\\Gravok\\";
  // With a folder in the engine's state, the page's symbol is written from it, backslashes turned
  // into slashes.
  ui.InstallTargetPath();
  EXPECT_EQ(Page("InstallTargetPath"), "/Games/Gravok/");
  // The page's folder becomes the engine's, the symbol unchanged.
  state.installFolder.clear();
  // The engine's folder is empty now, so the page's symbol is the only source left.
  PageLocalization.Set("InstallTargetPath", "/opt/Gravok II/");
  ui.InstallTargetPath();
  EXPECT_EQ(state.installFolder, "/opt/Gravok II/");
  EXPECT_EQ(Page("InstallTargetPath"), "/opt/Gravok II/");
  // Neither has one: the default location, for both.
  PageLocalization.Clear();
  state.installFolder.clear();
  // The default is built from product data: this base folder with the AppendToInstallLocation text
  // after it.
  Installer::InstallerProductData.Set("MacOS_BaseInstallLocation", (temp.Path() + "/Games/").c_str());
  Installer::InstallerProductData.Set("AppendToInstallLocation", "Gravok II");
  ui.InstallTargetPath();
  EXPECT_EQ(Page("InstallTargetPath"), state.installFolder);
  // Looks only for the appended name, so the exact joining of the two parts is left open.
  EXPECT_NE(state.installFolder.find("Gravok II"), std::string::npos);
}

TEST_F(PagesPreparePage, TheInstalledPageShowsTheEarlierFolder) {
  // Set in the installer's Symbols but read below through the page's table, so preparing the page
  // has to carry it over and turn the backslashes round.
  Installer::Symbols.Set("OriginalInstallPath", "\\Games\\Gravok\\");
  (void)ui.PreparePage("Installed.xml");
  EXPECT_EQ(Page("OriginalInstallPath"), "/Games/Gravok/");
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
