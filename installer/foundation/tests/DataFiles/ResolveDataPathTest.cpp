// Where a data file is found: the launch folder before the temporary data folder, a language's
// folder before the plain one; and the case check of what was found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "DataFiles/DataFilesFixture.h"

namespace Corvanta::Installer::Test {
namespace {

using ResolveDataPathTest = DataFilesTest;

TEST_F(ResolveDataPathTest, TriesTheLaunchFolderThenTheTemporaryDataFolderEachLanguageFirst) {
  const std::string language = InstallerGetLanguage();
  const std::string places[] = {
      startup.launch + language + "/",  // 0
      startup.launch,                   // 1
      TempData() + language + "/",      // 2
      TempData(),                       // 3
  };
  struct Case {
    const char* name;
    std::vector<int> present;
    int winner;  // -1: none, the name comes back unchanged
  } cases[] = {
      {"everywhere", {0, 1, 2, 3}, 0},
      {"launch folder before the temporary data's language folder", {1, 2, 3}, 1},
      {"launch folder before the temporary data", {1, 3}, 1},
      {"temporary language folder", {2, 3}, 2},
      {"temporary data only", {3}, 3},
      {"nowhere", {}, -1},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string relative = "Pages/Case" + std::to_string(index++) + ".xml";
    for (int place : c.present) Touch(places[place] + relative);
    const std::string name = PathToWindows(relative);
    InstallerStatus status;
    std::string found = InstallCDDataFiles().ResolveDataPath(name.c_str(), status, false);
    EXPECT_EQ(found, c.winner < 0 ? name : places[c.winner] + relative);
    EXPECT_EQ(status.level, InstallerStatus::kSuccess);
  }
  EXPECT_EQ(presenter.sheets, 0);
}

TEST_F(ResolveDataPathTest, AFailedStatusStillFindsLooseFilesButNothingExtracted) {
  Touch(startup.launch + "Pages/Loose.xml");
  Touch(TempData() + "Pages/Extracted.xml");
  InstallerStatus failed = InstallerStatus::MakeError("earlier");
  EXPECT_EQ(InstallCDDataFiles().ResolveDataPath("Pages\\Loose.xml", failed, false), startup.launch + "Pages/Loose.xml");
  EXPECT_EQ(InstallCDDataFiles().ResolveDataPath("Pages\\Extracted.xml", failed, false), "");
  EXPECT_EQ(failed.message, "earlier");
}

// On this system a name matches a file of other case only through a link; the check compares the
// name with the resolved file.
TEST_F(ResolveDataPathTest, ACaseMismatchWarnsUntilTheUserSkipsTheWarnings) {
  temp.MakeFolder("launch/Pages");
  temp.WriteFile("launch/Pages/MainPage.xml", "");
  ASSERT_EQ(symlink("MainPage.xml", temp.Join("launch/Pages/mainpage.xml").c_str()), 0);
  // A path longer than a fixed buffer of 1024 bytes is checked all the same.
  std::string deep = "launch";
  while (deep.size() < 1500) deep += "/a-rather-long-folder-name";
  temp.MakeFolder(deep);
  temp.WriteFile(deep + "/Deep.xml", "");
  ASSERT_EQ(symlink("Deep.xml", temp.Join(deep + "/deep.xml").c_str()), 0);
  const std::string deepName = PathToWindows(deep.substr(7) + "/deep.xml");

  struct Step {
    const char* name;
    const char* file;
    int32_t answer;
    int sheets;  // shown so far
  } steps[] = {
      {"same case", "Pages\\MainPage.xml", SheetPresenter::kFirstButton, 0},
      {"other case, OK", "Pages\\mainpage.xml", SheetPresenter::kFirstButton, 1},
      {"long path, other case", deepName.c_str(), SheetPresenter::kFirstButton, 2},
      {"other case, sheet closed", "Pages\\mainpage.xml", SheetPresenter::kCancelled, 3},
      {"other case, Skip Warnings", "Pages\\mainpage.xml", SheetPresenter::kSecondButton, 4},
      {"skipped from now on", "Pages\\mainpage.xml", SheetPresenter::kFirstButton, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    presenter.answer = step.answer;
    InstallerStatus status;
    EXPECT_NE(InstallCDDataFiles().ResolveDataPath(step.file, status, false), step.file);
    EXPECT_EQ(presenter.sheets, step.sheets);
  }
  EXPECT_EQ(presenter.lastMessage,
            "A problem with filename case has been detected. The data references a file named "
            "\"Pages\\mainpage.xml\", but the actual filename is \"Pages\\MainPage.xml\".");
}

}  // namespace
}  // namespace Corvanta::Installer::Test
