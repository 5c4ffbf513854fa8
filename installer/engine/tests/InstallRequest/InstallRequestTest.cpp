// The install request from the user's decision to the install thread: what ends it and how, the
// folder it installs into, the conflict check's answers, and the recovery of an unfinished commit.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Corvanta/Installer/Engine/InstallRequest.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/CommitJournal.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "EngineFixture.h"

namespace Corvanta::Installer::Test {
namespace {

class InstallRequestTest : public EngineFixture {
 public:
  void SetUp() override {
    EngineFixture::SetUp();
    TheConditions.SetCondition("FileListFirstTimeLoaded", true);  // the list is the fixture's
  }
  bool ThreadStarted() const { return !CallsOf("BeginThread").empty(); }
  // The next case of a table starts from the fixture's old install, as a new request does.
  void StartOver() {
    ResetAll();
    TheConditions.SetCondition("FileListFirstTimeLoaded", true);
    temp.WriteFile("install/old.txt", "old bytes");
    std::remove((install + "/new.txt").c_str());
  }
  bool ConflictChecked() const {
    return std::find(journal.begin(), journal.end(), "files.ConflictCheck") != journal.end();
  }
};

TEST_F(InstallRequestTest, ARequestWhileBusyChangesNothing) {
  AddFilesOperation();
  GetInstallerEngine().SetBusy(true);
  StartInstall("OptionA");
  EXPECT_FALSE(TheConditions.IsSet("OptionA"));
  EXPECT_TRUE(bridge.Calls().empty());
  EXPECT_TRUE(GetInstallerEngine().IsInstallRunning());
}

TEST_F(InstallRequestTest, TheConditionsListSetsItsNamesUpToTheFirstEmptyOne) {
  struct Case {
    const char* name;
    const char* list;
    std::vector<const char*> set;
    std::vector<const char*> unset;
  } cases[] = {
      {"two names", "Music,Movies", {"Music", "Movies"}, {}},
      {"an empty field ends the list", "Music,,Movies", {"Music"}, {"Movies"}},
      {"names are taken as they stand", " Music ,Movies", {" Music ", "Movies"}, {"Music"}},
      {"empty list", "", {}, {"Music", "Movies"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheConditions.ClearOneTimeConditions();
    SetConditionsFromList(c.list);
    for (const char* name : c.set) EXPECT_TRUE(TheConditions.IsSet(name)) << name;
    for (const char* name : c.unset) EXPECT_FALSE(TheConditions.IsSet(name)) << name;
  }
}

// The licence sheet decides: a licence that cannot be shown is said; a declined one ends the
// request in silence. Neither reaches the conflict check.
TEST_F(InstallRequestTest, NoAgreedLicenceNoInstall) {
  class MissingLicence : public DataFileLocator {
   public:
    std::string ResolveDataPath(const char* name, InstallerStatus& status, bool) override {
      if (std::string(name) == "EULA.html") status.Merge(InstallerStatus::MakeError("no licence file"));
      return "";
    }
  } missing;
  struct Case {
    const char* name;
    bool licenceFound;
    const char* box;  // the message shown, or null
  } cases[] = {{"no licence file", false, "no licence file"}, {"declined", true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.ClearCalls();
    SetDataFileLocator(c.licenceFound ? nullptr : &missing);
    bridge.ScriptLicence({2});
    AddFilesOperation();
    StartInstall("");
    std::vector<Box> boxes = Boxes();
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].heading, "<InstallFailed>");
      EXPECT_EQ(boxes[0].messages, std::vector<std::string>{c.box});
      EXPECT_EQ(FailureSounds(), 1);
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(CallsOf("ShowRtfSheet").size(), 1u);
    }
    EXPECT_FALSE(ConflictChecked());
    EXPECT_FALSE(ThreadStarted());
    EXPECT_FALSE(GetInstallerEngine().IsInstallRunning());
    SetDataFileLocator(nullptr);
    ResetAll();
    TheConditions.SetCondition("FileListFirstTimeLoaded", true);
  }
}

// A fresh install has no earlier install folder: the request installs into the folder start-up
// or the folder choice put into the installer state, never into a folder named after the key.
TEST_F(InstallRequestTest, TheRequestInstallsIntoTheFolderOfTheEarlierInstallElseTheChosenOne) {
  const std::string chosen = InstallFolder();
  struct Case {
    const char* name;
    const char* original;  // "OriginalInstallPath", null: undefined
    bool installs;
  } cases[] = {{"fresh install", nullptr, true}, {"update", chosen.c_str(), true}, {"earlier folder empty", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.ClearCalls();
    GetInstallerState().installFolder = c.original ? "" : chosen;
    if (c.original) Symbols.Set("OriginalInstallPath", c.original);
    bridge.ScriptLicence({1});
    AddFilesOperation();
    StartInstall("");
    if (c.installs) {
      RunUntilAttemptEnds();
      EXPECT_EQ(GetInstallerState().installFolder, chosen);
      EXPECT_EQ(GetInstallerState().uninstallRegistryKey, chosen + "Uninstall\\");
      EXPECT_TRUE(GetInstallerEngine().HasSucceeded());
      EXPECT_EQ(Files(), NewFiles());
    } else {
      EXPECT_FALSE(ThreadStarted());
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(Files(), OldFiles());
    }
    EXPECT_FALSE(GetInstallerEngine().IsInstallRunning());
    StartOver();
  }
}

// The file list's update patches the earlier install in place: a request that would put it into
// another folder is refused before the conflict check; the same folder named through a link, or a
// fresh install elsewhere, goes ahead.
TEST_F(InstallRequestTest, AnUpdateInstallsOnlyIntoTheFolderOfTheEarlierInstall) {
  ASSERT_EQ(::symlink(install.c_str(), temp.Join("link").c_str()), 0);
  struct Case {
    const char* name;
    std::string folder;  // the automatic install's
    bool update;         // "G2Installed"
    bool installs;
  } cases[] = {
      {"into the earlier folder", install + "/", true, true},
      {"into the earlier folder through a link", temp.Join("link/"), true, true},
      {"into another folder", temp.MakeFolder("elsewhere") + "/", true, false},
      {"a fresh install into another folder", temp.Join("elsewhere/"), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.ClearCalls();
    journal.clear();
    InstallerProductData.Set("DisplayProductName", "Gravok II");
    Symbols.Set("OriginalInstallPath", InstallFolder().c_str());
    TheConditions.SetCondition("G2Installed", c.update);
    SetAutostartPath(c.folder.c_str());
    bridge.ScriptLicence({1});
    AddFilesOperation();
    StartInstall("");
    if (c.installs) {
      RunUntilAttemptEnds();
      EXPECT_TRUE(GetInstallerEngine().HasSucceeded());
      EXPECT_EQ(Files(), NewFiles());
    } else {
      std::vector<Box> boxes = Boxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].heading, "<InstallFailed>");
      ASSERT_EQ(boxes[0].messages.size(), 1u);
      EXPECT_EQ(boxes[0].messages[0], "Gravok II is installed in " + install + "/; the update installs over that "
                                      "installation and cannot go into " + c.folder + ". (InstallerEngine::StartInstall)");
      EXPECT_FALSE(ConflictChecked());
      EXPECT_FALSE(ThreadStarted());
      EXPECT_EQ(Files(), OldFiles());
    }
    EXPECT_FALSE(GetInstallerEngine().IsInstallRunning());
    StartOver();
  }
}

// Errors of the conflict check are shown alone and end the request; warnings ask the user.
TEST_F(InstallRequestTest, TheConflictCheckEndsTheRequestOnErrorsAndAsksAboutWarnings) {
  struct Case {
    const char* name;
    bool error;
    int32_t answer;
    const char* heading;
    std::vector<std::string> shown;
    bool installs;
  } cases[] = {
      {"errors and warnings", true, 1, "<InstallFailed>", {"in the way"}, false},
      {"warnings, install", false, 1, "<ConflictWarning>", {"careful"}, true},
      {"warnings, cancel", false, 2, "<ConflictWarning>", {"careful"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.ClearCalls();
    bridge.ScriptLicence({1});
    bridge.ScriptErrorSheets({c.answer});
    AddOperation("warns").Returns("ConflictCheck", Status(InstallerStatus::kWarning, "careful"));
    AddFilesOperation();
    if (c.error) AddOperation("fails").Returns("ConflictCheck", Status(InstallerStatus::kError, "in the way"));
    StartInstall("");
    if (c.installs) RunUntilAttemptEnds();
    std::vector<Box> boxes = Boxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].heading, c.heading);
    EXPECT_EQ(boxes[0].messages, c.shown);
    EXPECT_EQ(ThreadStarted(), c.installs);
    // A refused or failed request is undone at once: nothing of it stays.
    EXPECT_EQ(Files(), c.installs ? NewFiles() : OldFiles());
    EXPECT_FALSE(GetInstallerEngine().IsInstallRunning());
    StartOver();
  }
}

// A journal left by a commit that did not end is dealt with before the conflict check looks at
// the folder; one that cannot be read stops the request, so the folder is never judged half done.
TEST_F(InstallRequestTest, AnUnfinishedCommitIsSettledBeforeTheConflictCheck) {
  const std::string journalPath = CommitJournal::PathFor(InstallFolder());
  ASSERT_FALSE(journalPath.empty());
  ASSERT_EQ(mkdir(journalPath.c_str(), 0700), 0);  // a journal that no read gets through
  Touch(journalPath + "/inside", "x");
  bridge.ScriptLicence({1});
  AddFilesOperation();
  StartInstall("");
  std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].heading, "<InstallFailed>");
  EXPECT_FALSE(ConflictChecked());
  EXPECT_FALSE(ThreadStarted());
  EXPECT_EQ(Files(), OldFiles());
}

// An install folder given by a symbolic link is resolved before anything looks at it: the recovery
// finds the journal that a commit into the folder the link leads to left beside that folder, and
// the install goes there, under the folder's own name.
TEST_F(InstallRequestTest, AnInstallFolderGivenByALinkIsTheFolderItLeadsTo) {
  ASSERT_EQ(symlink("install", temp.Join("linked").c_str()), 0);
  const std::string linked = PathToWindows(temp.Join("linked")) + "\\";
  struct Case {
    const char* name;
    bool journalBesideTheFolder;  // one that no read gets through: the request stops
  } cases[] = {{"an unfinished commit beside the folder", true}, {"nothing to recover", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.ClearCalls();
    const std::string journalPath = CommitJournal::PathFor(InstallFolder());
    if (c.journalBesideTheFolder) {
      ASSERT_EQ(mkdir(journalPath.c_str(), 0700), 0);
    }
    GetInstallerState().installFolder = linked;
    bridge.ScriptLicence({1});
    AddFilesOperation();
    StartInstall("");
    if (c.journalBesideTheFolder) {
      EXPECT_FALSE(ConflictChecked());
      EXPECT_FALSE(ThreadStarted());
      EXPECT_EQ(Files(), OldFiles());
      ASSERT_EQ(rmdir(journalPath.c_str()), 0);
    } else {
      RunUntilAttemptEnds();
      EXPECT_TRUE(GetInstallerEngine().HasSucceeded());
      EXPECT_EQ(Files(), NewFiles());
    }
    EXPECT_EQ(GetInstallerState().installFolder, InstallFolder());
    EXPECT_EQ(GetInstallerState().uninstallRegistryKey, InstallFolder() + "Uninstall\\");
    StartOver();
  }
}

// A run killed while it wrote the install log left the log's temporary file: the next request
// deletes it (a link there as the link), and leaves a folder of that name alone.
TEST_F(InstallRequestTest, TheInstallLogsTemporaryFileOfAKilledRunGoes) {
  InstallerProductData.Set("LogFileName", "InstallLog");
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    bool stays;
  } cases[] = {
      {"a file", [](const std::string& path) { Touch(path, "half a log"); }, false},
      {"a link", [](const std::string& path) { ASSERT_EQ(symlink("old.txt", path.c_str()), 0); }, false},
      {"a folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.ClearCalls();
    const std::string partial = install + "/InstallLog.html.partial";
    c.make(partial);
    bridge.ScriptLicence({1});
    AddFilesOperation();
    StartInstall("");
    RunUntilAttemptEnds();
    struct stat st;
    EXPECT_EQ(lstat(partial.c_str(), &st) == 0, c.stays);
    EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(install + "/old.txt"), "new old.txt");
    (void)rmdir(partial.c_str());
    StartOver();
    InstallerProductData.Set("LogFileName", "InstallLog");
  }
}

// A cancelled folder sheet of an automatic install ends that request, and only that one.
TEST_F(InstallRequestTest, ACancelledFolderSheetEndsOnlyItsRequest) {
  SetAutostartInstall(true);
  bridge.ScriptLicence({1, 1});
  bridge.ScriptFolders({std::nullopt, install});
  AddFilesOperation();
  StartInstall("");
  EXPECT_FALSE(ThreadStarted());
  EXPECT_FALSE(GetInstallerEngine().IsStopRequested());
  EXPECT_FALSE(GetInstallerEngine().IsInstallRunning());
  EXPECT_EQ(Files(), OldFiles());

  bridge.ClearCalls();
  StartInstall("");
  RunUntilAttemptEnds();
  EXPECT_TRUE(GetInstallerEngine().HasSucceeded());
  EXPECT_EQ(Files(), NewFiles());
}

// An add-on installs into its base product's folder; without one it has nowhere to go.
TEST_F(InstallRequestTest, AnAddOnWithoutItsBaseProductIsRefused) {
  TheConditions.SetCondition("SetInstallPathToBaseReg", true);
  InstallerProductData.Set("BaseInstallRegistryKey", "Corvanta Test Base Product\\InstallPath");
  bridge.ScriptLicence({1});
  AddFilesOperation();
  StartInstall("");
  std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].heading, "<InstallFailed>");
  EXPECT_EQ(boxes[0].messages,
            std::vector<std::string>{"The folder of the base installation could not be read from Corvanta Test Base "
                                     "Product\\InstallPath. (InstallerEngine::StartInstall)"});
  EXPECT_EQ(FailureSounds(), 1);
  EXPECT_FALSE(ConflictChecked());
  EXPECT_FALSE(ThreadStarted());
  EXPECT_EQ(GetInstallerState().installFolder, InstallFolder());
}

}  // namespace
}  // namespace Corvanta::Installer::Test
