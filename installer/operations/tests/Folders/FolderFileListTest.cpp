// The folder, required-item and launch elements as a file list writes them: read by the parser
// and run through the phases with the real scopes and the conflict manager.
#include <gtest/gtest.h>

#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Scopes/ScopesFixture.h"

namespace Corvanta::Installer {
namespace {

// Puts an install folder "game" next to a user's "home", so that a path climbing out of one scope
// can reach real files in the other. The manager and the installer state are shared by all tests,
// which is why both ends of a test clear them.
class FolderFileListTest : public ScopesTest {
 protected:
  // The base class goes first, as the steps after it use the temporary folder. The operations must
  // be registered before a list is loaded, or their elements would have nothing to create.
  void SetUp() override {
    ScopesTest::SetUp();
    ConflictManager::Get().Reset();
    RegisterFolderOperations();
    temp.MakeFolder("game/Old");
    temp.WriteFile("game/old.txt", "1");
    temp.MakeFolder("home/Desktop");
    temp.WriteFile("home/Desktop/note.txt", "mine");
    temp.MakeFolder("home/.local/share");
    temp.WriteFile("home/secret.txt", "mine");
    // The trailing slash is needed: a scope is joined to a path unchanged, so without it "Data"
    // would become "gameData".
    GetInstallerState().installFolder = PathToWindows(temp.Join("game/"));
  }
  // Undoes the steps in reverse, with the base class last. A program left in the shared state
  // would otherwise be seen by the next test.
  void TearDown() override {
    GetInstallerState().SetLaunchOnShutdown(nullptr);
    ConflictManager::Get().Reset();
    ScopesTest::TearDown();
  }
  static std::string Install(const std::string& body) {
    // Wraps the body in a single pass, which is why After asks about pass 1.
    return "<multipass_install><pass>" + body + "</pass></multipass_install>";
  }
  ConflictManager::ObjectType After(const std::string& relative) {
    return ConflictManager::Get().GetObjectTypeAfterPass(1, temp.Join(relative).c_str());
  }
};

TEST_F(FolderFileListTest, ElementsRunThroughThePhases) {
  // The elements depend on the disk and not on each other: "old.txt" satisfies must_exist although
  // the list deletes it, and "Data" does not, although the list creates it. The paths are relative
  // to the install folder.
  ASSERT_EQ(Load(Install("<target location='user'>"
                         "<must_exist type='file' path='old.txt'/>"
                         "<create_folder path='Data\\Maps'/>"
                         "<delete path='old.txt'/>"
                         "<delete type='recursive_folder' path='Old'/>"
                         "<launch_on_shutdown path='Game.app'/>"
                         "<must_exist type='folder' path='Data' warning='Data is made by this install'/>"
                         "</target>"))
                .level,
            InstallerStatus::kSuccess);
  ASSERT_TRUE(RunPhases());
  // What the list itself makes is no required item: the check looks at the disk before the install.
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].level, InstallerStatus::kWarning);
  EXPECT_EQ(collected[0].message, "Data is made by this install");
  EXPECT_EQ(After("game/Data/Maps"), ConflictManager::ObjectType::Folder);
  EXPECT_EQ(After("game/old.txt"), ConflictManager::ObjectType::None);
  EXPECT_EQ(After("game/Old"), ConflictManager::ObjectType::None);
  EXPECT_EQ(GetInstallerState().GetLaunchOnShutdownProgram(), temp.Join("game/Game.app"));
}

// Hostile lists stop in "checking for conflicts", before the conflict manager makes or deletes
// anything, and leave the user's folders out of the record's changes.
TEST_F(FolderFileListTest, HostileListsStopBeforeAnythingChanges) {
  // Each body resolves to a scope folder itself or to something outside it, and the tag tells
  // which operation has to refuse. Without the tag a case could pass because of an unrelated
  // error.
  struct Case {
    const char* name;
    std::string body;
    const char* source;  // of the refusal
  } cases[] = {
      {"wipe the desktop", "<target location='desktop'><delete type='recursive_folder' path=''/></target>",
       "(DeleteFile::ConflictCheck)"},
      {"wipe the documents", "<target location='my_documents_user'><delete type='recursive_folder' path='.'/></target>",
       "(DeleteFile::ConflictCheck)"},
      {"wipe the install folder", "<target location='user'><delete type='recursive_folder' path='Old\\..'/></target>",
       "(DeleteFile::ConflictCheck)"},
      {"empty the desktop by replacing it",
       "<target location='desktop'><create_folder path='' conflict='replace'/></target>", "(CreateFolder::ConflictCheck)"},
      {"delete beside the desktop", "<target location='desktop'><delete path='..\\secret.txt' optional='1'/></target>",
       "(DeleteFile::ConflictCheck)"},
      {"delete beside the source", "<source location='desktop'><delete path='../secret.txt' __use_source_path__='1'/></source>",
       "(DeleteFile::ConflictCheck)"},
      {"folder beside the install", "<target location='user'><create_folder path='..\\Evil'/></target>",
       "(CreateFolder::ConflictCheck)"},
      {"probe beside the install", "<target location='user'><must_exist type='file' path='..\\home\\secret.txt'/></target>",
       "(MustExist::ConflictCheck)"},
      {"launch beside the install", "<target location='user'><launch_on_shutdown path='..\\..\\bin\\sh'/></target>",
       "(LaunchOnShutdown::ConflictCheck)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.Clear();
    collected.clear();
    ResetAll();  // the stopped phase of the case before
    // The list, the collected statuses, the phases and the manager each keep state of their own,
    // so all four are cleared before the next list is loaded.
    ConflictManager::Get().Reset();
    // The nonfatal wrapper is part of the test: a scope refusal has to stop the phase even where
    // the list declares failures acceptable.
    ASSERT_EQ(Load(Install("<nonfatal>" + c.body + "</nonfatal>")).level, InstallerStatus::kSuccess);
    // The phases are called one by one to pin down where the list stops. Validating and the space
    // calculation still pass, as neither looks at the scope; the conflict check is the first to
    // refuse.
    ASSERT_TRUE(list.Validate(collected));
    ASSERT_TRUE(list.CalculateDiskSpaceAndInstallDurations(collected));
    EXPECT_FALSE(list.CheckForConflicts(collected));
    // Guards the call of back() below, which is undefined on an empty vector.
    ASSERT_FALSE(collected.empty());
    EXPECT_EQ(collected.back().level, InstallerStatus::kError);
    EXPECT_NE(collected.back().message.find(c.source), std::string::npos) << collected.back().message;
    EXPECT_EQ(After("home/Desktop/note.txt"), ConflictManager::ObjectType::File);
    EXPECT_EQ(After("home/secret.txt"), ConflictManager::ObjectType::File);
    // "..\\Evil" starts from "game", so the folder would appear at the root of the test folder.
    EXPECT_EQ(After("Evil"), ConflictManager::ObjectType::None);
    EXPECT_EQ(After("game/Old"), ConflictManager::ObjectType::Folder);
    EXPECT_EQ(GetInstallerState().GetLaunchOnShutdownProgram(), "");
  }
}

}  // namespace
}  // namespace Corvanta::Installer
