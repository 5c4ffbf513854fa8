// Start-up over a fake bootstrap folder and fake disc volumes: the search for the bootstrap
// archive, the data-file loads and their failure boxes, the automatic-install folder, the stale
// bootstrap copies and the first page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Engine/Test/StartUpTesting.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "EngineTestSupport.h"

namespace Corvanta::Installer::Test {
namespace {

using Corvanta::Test::TempDir;

// Puts rows between an opening and a closing tag, each on a line of its own: Table("product_data",
// "ProductName Gravok II\n") gives "<product_data>", the row and "</product_data>". The caller
// ends each row with a newline; without it the closing tag would land on the last row's line. In a
// row the key runs to the first space and the rest is the value, spaces included.
std::string Table(const char* element, const std::string& lines) {
  return std::string("<") + element + ">\n" + lines + "</" + element + ">\n";
}

// These texts differ from the built-in ones ("Sorry, the installer was unable to start up.",
// "&OK"), so a box's heading and button show whether start-up took them from the loaded
// localisation or fell back on its own.
const std::string kLocalization = Table("localization",
                                        "UnableToStartUp Unable to start\n"
                                        "OK Okay\n"
                                        "ErrorReading%s Error reading %s\n");

class StartupInstallerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    UseBundle(temp.MakeFolder("launch") + "/Gravok Installer.app");
    // Start-up parses the command line once: a test's options are set on top of this one.
    const char* argv[] = {"installer"};
    ASSERT_EQ(InstallerParseCommandLine(1, argv).level, InstallerStatus::kSuccess);
  }
  // The bundle path is held outside the fixture, so it is reset here; otherwise it would still
  // name a folder of this test when the next one starts.
  void TearDown() override {
    Testing::SetMainBundlePath("");
    EngineTest::TearDown();
  }

  // Moves the whole fixture to another bundle: the folder, both path members and the path start-up
  // reads change together. The launch folder is the text up to and including the last '/', so
  // ".../launch/Gravok Installer.app" gives ".../launch/". The path must not end in '/', or the
  // bundle itself would become the launch folder.
  void UseBundle(const std::string& path) {
    ASSERT_TRUE(File::CreateDirectory(path.c_str(), true));
    bundle = path;
    launch = path.substr(0, path.rfind('/') + 1);
    Testing::SetMainBundlePath(bundle);
  }

  // The data files of a product that starts, below the archive folder every product shares.
  static ArchiveFiles Product(const std::string& productData = Table("product_data", "ProductName Gravok II\n")) {
    // The order matters: the test of the data-file loads picks entries by index, 0 for the product
    // definitions, 1 for the localisation, 2 for the product data. A caller's own text replaces
    // the last one only.
    return {{"InstallCD\\ALL\\ProductDefs.xml", Table("product_defs", "ProductCode G2\nLocCode enUS\n")},
            {"InstallCD\\ALL\\Localization.xml", kLocalization},
            {"InstallCD\\ALL\\ProductData.xml", productData}};
  }

  // The texts of each box shown: heading, buttons, then the messages.
  std::vector<std::vector<std::string>> Boxes() const {
    // Collected from the bridge's recorded calls since they were last cleared. The buttons take
    // two places, the second empty in a box with one button, so the first message is at index 3.
    std::vector<std::vector<std::string>> boxes;
    for (const auto& call : bridge.Calls("ShowErrorSheet")) boxes.push_back(call.texts);
    return boxes;
  }

  // The full path of the bundle folder in '/' form, without a trailing '/'.
  std::string bundle;
  std::string launch;  // '/' form, trailing '/'
};

// Every archive here holds the same product, so only the path in {InternalArchive} tells which one
// was opened. The launch folder is searched before the discs. Disc 1 may carry the plain name or
// number 1, while a later disc counts only with its own number: "Installer Tome 3.vrk" on disc 2
// is passed over and disc 5's own archive is taken. A volume of another name is ignored even with
// the plain archive on it.
TEST_F(StartupInstallerTest, FindsTheFirstBootstrapArchiveInTheTableOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> beside;                  // archives in the launch folder
    std::vector<std::string> onDiscs;                 // "<volume>/<archive>"
    std::string broken;                               // an archive path (relative) holding no archive
    std::string opened;                               // relative to the test folder
  } cases[] = {
      {"beside the bundle first", {"Installer Tome.vrk", "Installer Tome 1.vrk"}, {"Gravok II Disc 1/Installer Tome.vrk"}, "", "launch/Installer Tome.vrk"},
      {"a later beside one before any disc", {"Installer Tome 6.vrk"}, {"Gravok II Disc 1/Installer Tome.vrk"}, "", "launch/Installer Tome 6.vrk"},
      {"an archive that does not open is passed over", {"Installer Tome 2.vrk"}, {}, "launch/Installer Tome.vrk", "launch/Installer Tome 2.vrk"},
      {"the first disc's second name", {}, {"Gravok II Disc 1/Installer Tome 1.vrk"}, "", "volumes/Gravok II Disc 1/Installer Tome 1.vrk"},
      {"the third disc", {}, {"Gravok II Disc 3/Installer Tome 3.vrk", "Other Disc/Installer Tome.vrk"}, "", "volumes/Gravok II Disc 3/Installer Tome 3.vrk"},
      {"a disc's archive under another disc's number is not taken", {}, {"Gravok II Disc 2/Installer Tome 3.vrk", "Gravok II Disc 5/Installer Tome 5.vrk"}, "", "volumes/Gravok II Disc 5/Installer Tome 5.vrk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(TempDir::RemoveTree(volumes));
    ASSERT_TRUE(File::CreateDirectory(volumes.c_str(), false));
    ASSERT_TRUE(File::DeleteDirectoryContents(launch.c_str(), false));
    // The bundle lies inside the launch folder just emptied, so it is made again before start-up
    // looks for archives beside it.
    ASSERT_TRUE(File::CreateDirectory(bundle.c_str(), false));
    for (const std::string& name : c.beside) PackArchive(launch + name, Product());
    for (const std::string& path : c.onDiscs) {
      // The volume is the part before the first '/': "Gravok II Disc 3/Installer Tome 3.vrk" needs
      // the folder "Gravok II Disc 3" before the archive can be written into it.
      ASSERT_TRUE(File::CreateDirectory((volumes + "/" + path.substr(0, path.find('/'))).c_str(), false));
      PackArchive(volumes + "/" + path, Product());
    }
    if (!c.broken.empty()) temp.WriteFile(c.broken, "no archive");
    // The rows run in one process, so what the previous start left behind is cleared first; a box
    // recorded for an earlier row would otherwise fail the check for none.
    ClearTables();
    bridge.ClearCalls();

    EXPECT_TRUE(StartupInstaller());
    EXPECT_EQ(PathToPosix(Symbols.Expand("{InternalArchive}")), temp.Join(c.opened));
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(StartupInstallerTest, WithoutABootstrapArchiveAnywhereItShowsTheFirstRowAndQuits) {
  ASSERT_TRUE(File::CreateDirectory((volumes + "/Gravok II Disc 1").c_str(), false));  // a disc without the archive

  EXPECT_FALSE(StartupInstaller());

  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // No archive means no localisation either, so the heading, the button and the message are all
  // built-in texts.
  EXPECT_EQ(boxes[0], (std::vector<std::string>{"Sorry, the installer was unable to start up.", "&OK", "",
                                                "No installer data could be found. If this problem persists, please "
                                                "contact Corvanta Technical Support."}));
  EXPECT_TRUE(bridge.Calls("LoadPage").empty());
}

TEST_F(StartupInstallerTest, ALoadedProductFillsTheBootstrapValuesAndTheTablesAndShowsTheFirstPage) {
  PackArchive(launch + "Installer Tome.vrk",
              Product(Table("product_data", "ProductName Gravok II\nProductLocaleCode enUS\nAutostartInstall 1\n")));
  // The product definitions in the archive say G2, so the two sources of the product code can be
  // told apart afterwards.
  ASSERT_TRUE(InstallerSetOption("X9", kOptionProductCode));
  ASSERT_TRUE(InstallerSetOption("de,,fr", kOptionLocaleList));
  ASSERT_TRUE(InstallerSetOption("Games/Gravok", kOptionDestination));

  ASSERT_TRUE(StartupInstaller());

  EXPECT_EQ(std::string(GetLaunchDirectoryText()), launch);
  EXPECT_EQ(std::string(GetBundlePath()), bundle);
  EXPECT_EQ(std::string(GetBootstrapPathText()), PathToWindows(launch));
  // A relative destination lies in the bootstrap folder, whatever the working folder is.
  EXPECT_EQ(GetAutostartPath(), PathToWindows(launch) + "Games\\Gravok\\");
  EXPECT_TRUE(IsAutostartInstall());
  EXPECT_EQ(Symbols.Expand("{ProductCode}"), "X9");  // the option wins over the product definitions
  // The symbol is relative to the launch folder, reaches down to the bundle's resources and has
  // '\\' separators with one at the end, so a file name can be appended directly.
  EXPECT_EQ(Symbols.Expand("{Bundle}"), "Gravok Installer.app\\Contents\\Resources\\");
  EXPECT_EQ(Symbols.Expand("{ProductLocaleCode}"), "enUS");
  EXPECT_TRUE(TheConditions.IsSet("enUS"));
  // Each locale of the list becomes a condition with "Install-" in front, apart from the product's
  // own locale, whose condition is the bare code. From "de,,fr" only "de" is taken.
  EXPECT_TRUE(TheConditions.IsSet("Install-de"));
  EXPECT_FALSE(TheConditions.IsSet("Install-fr"));  // the list ends at its empty field
  const auto pages = bridge.Calls("LoadPage");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].texts, (std::vector<std::string>{"InstallerPage.xml"}));
  EXPECT_EQ(bridge.Calls("localizeMenus").size(), 1u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(StartupInstallerTest, AnAbsoluteDestinationKeepsItsSeparators) {
  PackArchive(launch + "Installer Tome.vrk", Product());
  ASSERT_TRUE(InstallerSetOption("/opt/Gravok II", kOptionDestination));

  ASSERT_TRUE(StartupInstaller());

  // Only the closing '\\' is added; the '/' characters inside stay. A relative destination
  // differs: there "Games/Gravok" comes out as "Games\\Gravok\\".
  EXPECT_EQ(GetAutostartPath(), "/opt/Gravok II\\");
  // A destination alone does not make the product ask for an automatic install; that takes its
  // AutostartInstall row, which this product lacks.
  EXPECT_FALSE(IsAutostartInstall());
}

// Both places hold an archive, so a start succeeds either way and the paths show which bundle was
// used. A path that does not exist is no error: start-up falls back on the program's own bundle.
TEST_F(StartupInstallerTest, TheOptionsItemIsTheBundleOnlyWhenItExists) {
  PackArchive(launch + "Installer Tome.vrk", Product());
  const std::string opened = temp.MakeFolder("opened/Gravok Installer.app");
  PackArchive(temp.Join("opened/Installer Tome.vrk"), Product());
  struct Case {
    const char* name;
    std::string option;
    std::string bundle;
  } cases[] = {
      {"missing item", temp.Join("nowhere/Gravok Installer.app"), bundle},
      {"existing item", opened, opened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTables();
    ASSERT_TRUE(InstallerSetOption(c.option.c_str(), kOptionPath));

    ASSERT_TRUE(StartupInstaller());
    EXPECT_EQ(std::string(GetBundlePath()), c.bundle);
    // The bootstrap archive is looked for beside the bundle; the launch folder stays the program's.
    EXPECT_EQ(PathToPosix(Symbols.Expand("{InternalArchive}")), c.bundle.substr(0, c.bundle.rfind('/') + 1) + "Installer Tome.vrk");
    EXPECT_EQ(std::string(GetLaunchDirectoryText()), launch);
  }
}

// The product data names the registry value as key and value name joined by a '\\': "Gravok
// II\\InstallPath" is the value InstallPath under the key "Gravok II". The value found there
// outranks the destination option, so /opt/Elsewhere is dropped.
TEST_F(StartupInstallerTest, TheEarlierInstallationReplacesTheDestinationOfAnAutomaticInstall) {
  const std::string earlier = temp.MakeFolder("earlier/Gravok II");
  temp.WriteFile("earlier/Gravok II/Gravok II.app", "the game");
  ASSERT_TRUE(SRegSaveString("Gravok II", "InstallPath", kRegistryRootLocalMachine,
                             (earlier + "/Gravok II.app").c_str()));
  PackArchive(launch + "Installer Tome.vrk",
              Product(Table("product_data", "ProductName Gravok II\nAutostartInstall 1\n"
                                            "OriginalInstallPathRegistryKey Gravok II\\InstallPath\n")));
  ASSERT_TRUE(InstallerSetOption("/opt/Elsewhere", kOptionDestination));

  ASSERT_TRUE(StartupInstaller());

  // The registered path names the application, and its last part is cut off: ".../earlier/Gravok
  // II/Gravok II.app" gives ".../earlier/Gravok II/".
  EXPECT_EQ(PathToPosix(Symbols.Expand("{OriginalInstallPath}")), earlier + "/");
  EXPECT_EQ(PathToPosix(GetAutostartPath()), earlier + "/");
  // The registry outlives the test, so the value is removed and the removal flushed; a later start
  // reading the same key would otherwise find this earlier installation.
  ASSERT_TRUE(SRegRemoveValue("Gravok II", "InstallPath", kRegistryRootLocalMachine));
  ASSERT_TRUE(SRegFlush());
}

// In these rows a missing file ends the start, while a key given twice is only a warning: the box
// appears and start-up goes on. Trouble with the definitions or the localisation is told in the
// built-in texts, even when the localisation was partly readable; trouble with the product data,
// loaded after them, is told in the localised ones.
TEST_F(StartupInstallerTest, EachDataFileLoadIsCheckedAndOnlyAWarningGoesOn) {
  const std::string twice = Table("product_data", "ProductName Gravok II\nProductName Gravok III\n");
  struct Case {
    const char* name;
    ArchiveFiles files;
    bool starts;
    std::vector<std::string> box;  // heading, buttons, messages; empty: no box
  } cases[] = {
      {"no product definitions",
       {Product()[1], Product()[2]},
       false,
       {"Sorry, the installer was unable to start up.", "&OK", "", "The file \"ProductDefs.xml\" could not be loaded."}},
      {"a localisation with a key twice",
       {Product()[0], {"InstallCD\\ALL\\Localization.xml", Table("localization", "OK Okay\nOK Again\n")},
        Product()[2]},
       true,
       {"Sorry, the installer was unable to start up.", "&OK", "", "The file \"Localization.xml\" could not be loaded."}},
      {"no product data",
       {Product()[0], Product()[1]},
       false,
       {"Unable to start", "Okay", "", "Error reading ProductData.xml"}},
      {"product data with a key twice", {Product()[0], Product()[1], {"InstallCD\\ALL\\ProductData.xml", twice}}, true,
       {"Unable to start", "Okay", "", "Error reading ProductData.xml"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(File::DeleteDirectoryContents(launch.c_str(), false));
    PackArchive(launch + "Installer Tome.vrk", c.files);
    ClearTables();
    bridge.ClearCalls();

    EXPECT_EQ(StartupInstaller(), c.starts);
    const auto boxes = Boxes();
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_FALSE(boxes.empty());
    ASSERT_GE(boxes[0].size(), c.box.size());
    // Only the leading texts are compared, so further messages may follow the expected one. The
    // size check before it keeps the end of the range inside the box.
    EXPECT_EQ(std::vector<std::string>(boxes[0].begin(), boxes[0].begin() + c.box.size()), c.box);
  }
}

// Of the folders beside the running copy "- 12", only "- 2" meets every condition: it has the name
// prefix, is a real folder, belongs to this user and is not in use. Each of the others misses one
// condition or is a special case, and has to survive.
TEST_F(StartupInstallerTest, OnlyTheUsersOwnStaleBootstrapFoldersGoAndTheirDeletionFollowsNoLink) {
  // The installer runs from a bootstrap copy in a folder other users may write to.
  const std::string prefix = "parent/Corvanta Installer Bootstrap - ";
  // Replaces the bundle from SetUp, so the launch folder is now itself a bootstrap copy and its
  // parent holds the candidates.
  UseBundle(temp.MakeFolder(prefix + "12") + "/Gravok Installer.app");
  PackArchive(launch + "Installer Tome.vrk", Product());
  const std::string outside = temp.MakeFolder("outside");
  temp.WriteFile("outside/kept.txt", "kept");

  const std::string stale = temp.MakeFolder(prefix + "2/Data");
  temp.WriteFile(prefix + "2/Data/file.txt", "stale");
  // The link sits inside the folder that goes. Its deletion must remove the link alone; following
  // it would empty the outside folder, which kept.txt would show.
  ASSERT_EQ(::symlink(outside.c_str(), (stale + "/link").c_str()), 0);
  const std::string planted = temp.MakeFolder(prefix + "3");  // another user's
  temp.WriteFile(prefix + "3/file.txt", "someone else's");
  ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0) << "the test makes a folder of another user: run it as root";
  const std::string linked = temp.Join(prefix + "linked");
  ASSERT_EQ(::symlink(outside.c_str(), linked.c_str()), 0);
  const std::string file = temp.WriteFile(prefix + "file", "a file, no folder");
  // As plain text "... - 1" is the beginning of "... - 12/", although neither folder contains the
  // other. It is kept along with the running copy.
  const std::string leading = temp.MakeFolder(prefix + "1");  // a leading part of the launch folder's path
  temp.MakeFolder("parent/Other");

  ASSERT_TRUE(StartupInstaller());
  // Start-up may leave a deletion to the list worked off at exit, so the list is processed before
  // the folders are checked; a wrongly listed folder would show up only now.
  InstallerProcessDeleteAtExitList();

  EXPECT_FALSE(TempDir::Exists(temp.Join(prefix + "2")));
  EXPECT_EQ(TempDir::ReadFile(outside + "/kept.txt"), "kept");
  EXPECT_EQ(TempDir::ReadFile(planted + "/file.txt"), "someone else's");
  EXPECT_TRUE(TempDir::Exists(linked));
  EXPECT_TRUE(TempDir::Exists(file));
  EXPECT_TRUE(TempDir::Exists(leading));
  EXPECT_TRUE(TempDir::Exists(launch + "Installer Tome.vrk"));
  EXPECT_TRUE(TempDir::Exists(temp.Join("parent/Other")));
}

}  // namespace
}  // namespace Corvanta::Installer::Test
