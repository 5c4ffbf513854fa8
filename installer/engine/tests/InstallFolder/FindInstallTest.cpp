// The check of a chosen folder, in both modes, and the folder sheet around it.
#include <string>

#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "InstallFolder/InstallFolderFixture.h"

namespace InstallFolderTests {
namespace {

TEST_F(InstallFolderTest, AcceptedFolderBecomesTheInstallFolderWithItsSubFolder) {
  // A sub-folder is joined with '\', its own '/' become '\' and a final '\' is added: "/Games"
  // with "Gravok II/Data" gives "/Games\Gravok II\Data\" in the store. A separator already at the
  // end of the picked folder is kept as it is and not doubled. An empty sub-folder still adds the
  // final separator, while a null one leaves the path untouched.
  struct Case {
    const char* name;
    std::string picked;
    const char* subFolder;
    std::string stored;
  } cases[] = {
      {"no sub-folder: unchanged", temp.Path() + "/Games/", nullptr, temp.Path() + "/Games/"},
      {"sub-folder after a separator", temp.Path() + "/Games/", "Gravok II", temp.Path() + "/Games/Gravok II\\"},
      // The sheet hands the picked folder over without a final separator.
      {"sub-folder is a component of its own", temp.Path() + "/Games", "Gravok II/Data",
       temp.Path() + "/Games\\Gravok II\\Data\\"},
      {"empty sub-folder", temp.Path() + "/Games", "", temp.Path() + "/Games\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts below are for one call of FindInstall, so the calls of the case before must go.
    bridge.ClearCalls();
    EXPECT_TRUE(FindInstall(c.picked.c_str(), c.subFolder, true));
    EXPECT_EQ(GetInstallerState().installFolder, c.stored);
    EXPECT_EQ(GetInstallerState().uninstallRegistryKey, c.stored + "Uninstall\\");
    EXPECT_EQ(CountOf("FolderAccepted"), 1u);
    EXPECT_EQ(CountOf("ShowErrorSheet"), 0u);
  }
  EXPECT_FALSE(Symbols.HasSymbol("OriginalInstallPath")) << "only a found installation names it";
}

TEST_F(InstallFolderTest, RejectedFolderShowsEveryErrorOnceAndStoresNothing) {
  GetInstallerState().installFolder = "/earlier/";
  // The value is 2 to the power of 62 and still fits a signed 64-bit number. The folder is thus
  // refused for lack of space and not because the value cannot be read.
  InstallerProductData.Set("RequiredSpace", "4611686018427387904");  // 4 EiB: no volume has it
  // This folder breaks two rules at once, which shows that the check goes on after the first error
  // and gathers both into one sheet.
  EXPECT_FALSE(FindInstall("/usr/share/Gravok", nullptr, true));
  std::vector<std::vector<std::string>> sheets = Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_EQ(sheets[0].size(), 3u) << "free space, then the system folder";
  // No localized texts are set here, so the heading appears as its key in angle brackets, and the
  // messages are recognized by their keys.
  EXPECT_EQ(sheets[0][0], "<InstallFailed>");
  EXPECT_NE(sheets[0][1].find("CertainDiskHas"), std::string::npos) << sheets[0][1];
  EXPECT_NE(sheets[0][2].find("CannotInstallInSystemDirectory"), std::string::npos) << sheets[0][2];
  std::vector<RecordingBridge::Call> sounds = bridge.Calls("SoundPlayNamed");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].texts[0], "Audio\\InstallFailed.wav");
  EXPECT_EQ(sounds[0].number, 40);
  EXPECT_EQ(CountOf("EndPendingCommand"), 1u);
  EXPECT_EQ(CountOf("FolderAccepted"), 0u);
  // The earlier folder must survive a refusal; an empty value here would mean that the check had
  // stored or cleared something before it was finished.
  EXPECT_EQ(GetInstallerState().installFolder, "/earlier/");

  bridge.ClearCalls();
  // The last argument decides only whether the user interface hears of the outcome. The check
  // itself and its error sheet stay the same.
  EXPECT_FALSE(FindInstall("/usr/share/Gravok", nullptr, false));
  EXPECT_EQ(CountOf("EndPendingCommand"), 0u) << "without notify the user interface is not told";
  EXPECT_EQ(CountOf("ShowErrorSheet"), 1u);
}

// The sub-folder is the product's "AppendToInstallLocation": like a file-list path it stays in the
// picked folder.
TEST_F(InstallFolderTest, ASubFolderThatLeadsOutsideThePickedFolderRejectsIt) {
  GetInstallerState().installFolder = "/earlier/";
  // What counts is whether the path ever climbs above its start. "Gravok/../../Evil" goes one
  // level down, back to the start and then above it, so it is refused although it begins with a
  // proper name. Both separators count as such.
  for (const char* subFolder : {"..", "..\\..\\Evil", "Gravok/../../Evil"}) {
    SCOPED_TRACE(subFolder);
    bridge.ClearCalls();
    EXPECT_FALSE(FindInstall((temp.Path() + "/Games").c_str(), subFolder, true));
    std::vector<std::vector<std::string>> sheets = Sheets();
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].size(), 2u);
    // The message shows the picked folder with a final '/', although it was handed over without
    // one.
    EXPECT_NE(sheets[0][1].find("leads outside the folder \"" + temp.Path() + "/Games/\""), std::string::npos)
        << sheets[0][1];
    EXPECT_EQ(CountOf("FolderAccepted"), 0u);
    EXPECT_EQ(GetInstallerState().installFolder, "/earlier/");
  }
  // One level down, back up and down again never leaves the picked folder, so this ".." is
  // allowed. The stored path keeps it as written, with just the separators changed.
  EXPECT_TRUE(FindInstall((temp.Path() + "/Games").c_str(), "Corvanta/../Gravok II", true));
  EXPECT_EQ(GetInstallerState().installFolder, temp.Path() + "/Games\\Corvanta\\..\\Gravok II\\");
}

TEST_F(InstallFolderTest, RequiredSpaceThatIsNoNumberRejectsTheFolder) {
  // The whole text has to be a number; the leading 2 must not be taken as a requirement of two
  // bytes.
  InstallerProductData.Set("RequiredSpace", "2 GB");
  EXPECT_FALSE(FindInstall(temp.c_str(), nullptr, true));
  std::vector<std::vector<std::string>> sheets = Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_EQ(sheets[0].size(), 2u);
  EXPECT_NE(sheets[0][1].find("\"2 GB\""), std::string::npos) << sheets[0][1];
  EXPECT_TRUE(GetInstallerState().installFolder.empty());
}

TEST_F(InstallFolderTest, CancelledSheetOnlySetsTheStopRequestAndConsumesFindMode) {
  TheConditions.SetCondition("FindInstall", true);
  GetInstallerState().installFolder = "/earlier/";
  // A null folder stands for the cancelled sheet, so the sub-folder plays no part.
  EXPECT_FALSE(FindInstall(nullptr, "Gravok II", true));
  EXPECT_TRUE(GetInstallerEngine().IsStopRequested());
  // Left set, the condition would turn the next ordinary choice of a folder into a search for an
  // installation.
  EXPECT_FALSE(TheConditions.IsSet("FindInstall"));
  EXPECT_EQ(GetInstallerState().installFolder, "/earlier/");
  for (const char* call : {"ShowErrorSheet", "SoundPlayNamed", "EndPendingCommand", "FolderAccepted"})
    EXPECT_EQ(CountOf(call), 0u) << call << ": a cancel is no failure to report";
}

// In find mode the folder is stored with '/' separators and a final '/', whichever form it came
// in, unlike a new install folder with its joined '\'.
TEST_F(InstallFolderTest, FoundInstallationBecomesTheOriginalInstallPath) {
  temp.MakeFolder("Gravok II");
  // This file is what the product detection goes by: it sets "G2Installed", but not "Installed".
  temp.WriteFile("Gravok II/Gravok II Game Data", "data");
  TheConditions.SetCondition("FindInstall", true);
  TheConditions.SetCondition("Find-Install", true);
  const std::string picked = PathToWindows(temp.Join("Gravok II"));  // either separator
  EXPECT_TRUE(FindInstall(picked.c_str(), "", true));
  const std::string found = temp.Join("Gravok II/");
  EXPECT_EQ(GetInstallerState().installFolder, found);
  EXPECT_EQ(GetInstallerState().uninstallRegistryKey, found + "Uninstall\\");
  EXPECT_EQ(Symbols.Expand("{OriginalInstallPath}"), found);
  // The reset drops values that are not defaults, so the path is still there only if it was stored
  // as one.
  Symbols.ResetToDefaults();
  EXPECT_EQ(Symbols.Expand("{OriginalInstallPath}"), found) << "kept as a default";
  EXPECT_FALSE(TheConditions.IsSet("FindInstall"));
  EXPECT_FALSE(TheConditions.IsSet("Find-Install"));
  EXPECT_TRUE(TheConditions.IsSet("OptionsChanged"));
  EXPECT_TRUE(TheConditions.IsSet("G2Installed")) << "the product was detected in the found folder";
  EXPECT_FALSE(TheConditions.IsSet("Installed"));
  EXPECT_EQ(CountOf("FolderAccepted"), 1u);
}

// The two conditions differ: "FindInstall" is used up by each attempt, but "Find-Install" stays
// set after a refusal and is cleared only when a folder is accepted. A refusal must also leave
// both the install folder and the original install path at their earlier values.
TEST_F(InstallFolderTest, FindModeRejectsAFolderWithoutAnInstallation) {
  temp.MakeFolder("Empty");
  temp.MakeFolder("Logged");
  // "LogFileName" is given without an extension; the file that is looked for has ".html" added.
  temp.WriteFile("Logged/Gravok II Install Log.html", "log");
  struct Case {
    const char* name;
    std::string folder;
    const char* logFileName;  // null: the product keeps no log, so the folder itself is the marker
    bool accepted;
  } cases[] = {
      {"missing folder", temp.Join("Missing"), nullptr, false},
      {"existing folder, no marker needed", temp.Join("Empty"), nullptr, true},
      {"folder without the install log", temp.Join("Empty"), "Gravok II Install Log", false},
      {"folder with the install log", temp.Join("Logged"), "Gravok II Install Log", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    bridge.ClearCalls();
    if (c.logFileName) InstallerProductData.Set("LogFileName", c.logFileName);
    GetInstallerState().installFolder = "/earlier/";
    Symbols.Set("OriginalInstallPath", "/earlier/");
    TheConditions.SetCondition("FindInstall", true);
    TheConditions.SetCondition("Find-Install", true);
    EXPECT_EQ(FindInstall(c.folder.c_str(), nullptr, true), c.accepted);
    EXPECT_FALSE(TheConditions.IsSet("FindInstall"));
    if (c.accepted) {
      EXPECT_EQ(GetInstallerState().installFolder, c.folder + "/");
      // The checks below describe a refusal and do not hold for an accepted folder.
      continue;
    }
    EXPECT_EQ(GetInstallerState().installFolder, "/earlier/");
    EXPECT_EQ(Symbols.Expand("{OriginalInstallPath}"), "/earlier/");
    EXPECT_TRUE(TheConditions.IsSet("Find-Install"));
    EXPECT_FALSE(TheConditions.IsSet("OptionsChanged"));
    EXPECT_EQ(CountOf("FolderAccepted"), 0u);
    EXPECT_EQ(CountOf("EndPendingCommand"), 1u);
    std::vector<std::vector<std::string>> sheets = Sheets();
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].size(), 2u);
    EXPECT_NE(sheets[0][1].find(c.folder), std::string::npos) << sheets[0][1];
  }
}

TEST_F(InstallFolderTest, FolderSheetOffersTheCurrentFolderNameAppendSizeAndRule) {
  GetInstallerState().installFolder = "/opt/Gravok/";
  InstallerProductData.Set("DisplayProductName", "Gravok II");
  InstallerProductData.Set("AppendToInstallLocation", "Gravok II");
  InstallerProductData.Set("RequiredSpace", "1000");
  InstallerProductData.Set("MustInstallInNewFolder", "1");
  // The first sheet answers with a folder and the second, with no value, is a cancel.
  bridge.ScriptFolders({temp.Path() + "/", std::nullopt});
  ChooseInstallFolder();
  TheConditions.SetCondition("FindInstall", true);
  ChooseInstallFolder();

  std::vector<RecordingBridge::Call> sheets = bridge.Calls("ShowPathSheet");
  ASSERT_EQ(sheets.size(), 2u);
  // The texts are the current folder, the product's display name and the sub-folder to be
  // appended.
  EXPECT_EQ(sheets[0].texts, (std::vector<std::string>{"/opt/Gravok/", "Gravok II", "Gravok II"}));
  EXPECT_EQ(sheets[0].number, 1000);
  EXPECT_EQ(sheets[0].value, double(kFolderMustNotExist));
  // The sheet returns the bare folder; the sub-folder is joined on afterwards, by the same check
  // that the other tests call directly.
  EXPECT_EQ(GetInstallerState().installFolder, temp.Path() + "/Gravok II\\") << "the sheet's choice was checked";
  EXPECT_EQ(sheets[1].texts[2], "") << "who finds an installation picks its folder itself";
  EXPECT_FALSE(TheConditions.IsSet("FindInstall")) << "the cancel consumed find mode";
}

TEST_F(InstallFolderTest, CancelStopsOnlyTheRequestItWasShownIn) {
  InstallerEngine& engine = GetInstallerEngine();
  // A page's folder command: the cancel ends the choice and nothing else.
  ChooseInstallFolder();
  // The engine is not busy, so there is no request to stop. A stop left behind here would end the
  // next install request before it began.
  EXPECT_FALSE(engine.IsStopRequested());
  EXPECT_FALSE(ConsumeCancelledFolderChoice());

  // Inside an install request the cancel stops the request until it ends.
  engine.SetBusy(true);
  ChooseInstallFolder();
  EXPECT_TRUE(engine.IsStopRequested());
  // The question also clears the stop it answers for, so it says yes once; the second call below
  // finds nothing left to consume.
  EXPECT_TRUE(ConsumeCancelledFolderChoice());
  EXPECT_FALSE(engine.IsStopRequested()) << "the next request is not ended silently";
  EXPECT_FALSE(ConsumeCancelledFolderChoice());

  // A stop asked for before the sheet is someone else's and stays.
  engine.Stop();
  // The stop was already there when the sheet was cancelled, so the cancel does not claim it and
  // consuming finds no choice of its own. If it did, a stop asked for elsewhere would be lost.
  ChooseInstallFolder();
  EXPECT_FALSE(ConsumeCancelledFolderChoice());
  EXPECT_TRUE(engine.IsStopRequested());
  engine.SetBusy(false);
  // Outside a request a cancel leaves no stop of its own, but it must not clear one that was there
  // before it either.
  ChooseInstallFolder();
  EXPECT_TRUE(engine.IsStopRequested());
}

}  // namespace
}  // namespace InstallFolderTests
