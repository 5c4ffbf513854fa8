// "create_folder": the registration of a folder and its ancestors, the strategies for a folder that
// stands already, the optional answer and the path's scope.
#include "Corvanta/Installer/Operations/Folders.h"
#include "Paths/ScopeFixture.h"

namespace Corvanta::Installer::Test {
namespace {

using CreateFolderTest = ScopeTest;

// ConflictCheck does no more than register folders with the manager, so the outcome is read back
// through After, which gives the type a path will have once the pass is done. Reading the disk
// instead would find nothing.
TEST_F(CreateFolderTest, RegistersTheFolderAndItsMissingAncestors) {
  auto operation = Make<CreateFolder>({"path", "Data\\Maps"});
  InstallerStatus result = operation->ConflictCheck();
  EXPECT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
  EXPECT_EQ(After("Data"), Type::Folder);
  EXPECT_EQ(After("Data/Maps"), Type::Folder);
  // The view before pass 1 must still be None: the registration belongs to the pass and may not
  // leak into the state that the pass starts from.
  EXPECT_EQ(manager.GetObjectTypeBeforePass(1, temp.Join("Data").c_str()), Type::None);
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(temp.Join("Data")));  // the disk waits for the pre-creation
}

TEST_F(CreateFolderTest, AScopePathWithoutSeparatorIsJoinedUnchanged) {
  // The scope is a plain prefix and gets no separator added: "...Game" plus "Data" gives
  // "...GameData", a sibling of "Game". Whoever sets a scope and wants paths to land inside it has
  // to end it with a separator.
  state.targetPath = PathToWindows(temp.Join("Game"));
  auto operation = Make<CreateFolder>({"path", "Data"});
  EXPECT_EQ(operation->ConflictCheck().level, InstallerStatus::kSuccess);
  EXPECT_EQ(After("GameData"), Type::Folder);
  EXPECT_EQ(After("Game"), Type::None);
}

TEST_F(CreateFolderTest, AFolderThatStandsAlreadyFollowsTheStrategy) {
  // The key itself holds the %s. The checks below look for this text with the folder's full path
  // filled in, so they cover the lookup as well as the substitution.
  InstallerLocalization.Set("Folder%sAlreadyExists", "Folder %s already exists.");
  // Two of the strategies warn for opposite reasons: the default keeps what is in the folder,
  // while "replace" registers it as gone. Overlaying is the quiet way to reuse a folder.
  struct Case {
    const char* name;
    const char* conflict;  // null: no attribute
    int32_t level;
    Type inside;  // the file already in the folder, after the pass
  } cases[] = {
      {"default warn", nullptr, InstallerStatus::kWarning, Type::File},
      {"overlay_folders", "overlay_folders", InstallerStatus::kSuccess, Type::File},
      {"replace", "replace", InstallerStatus::kWarning, Type::None},
  };
  // Made once for all cases, because a conflict check leaves the disk as it is. What has to be
  // undone between cases is the manager's record, hence the Reset at the top of the loop.
  temp.MakeFolder("Data");
  temp.WriteFile("Data/old.txt", "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    auto operation = c.conflict ? Make<CreateFolder>({"path", "Data", "conflict", c.conflict})
                                : Make<CreateFolder>({"path", "Data"});
    InstallerStatus result = operation->ConflictCheck();
    EXPECT_EQ(result.level, c.level) << result.message;
    if (c.level == InstallerStatus::kWarning) {
      EXPECT_TRUE(Contains(result.message, "Folder " + temp.Join("Data") + " already exists.")) << result.message;
    }
    // For "replace" the file counts as None after the pass, so a later operation in the same pass
    // would find the folder emptied.
    EXPECT_EQ(After("Data/old.txt"), c.inside);
  }
}

TEST_F(CreateFolderTest, OptionalTurnsAFailureIntoSuccessKeepingItsMessage) {
  // A file at the folder's own path makes each case fail in the same way, so the level depends on
  // the optional value alone. "1" and "2" soften the error; "yes", "0" and the empty string do
  // not, which matches reading the value as a number and testing for non-zero.
  temp.WriteFile("Data", "a file where the folder goes");
  struct Case {
    const char* optional;
    int32_t level;
  } cases[] = {{"1", InstallerStatus::kSuccess}, {"2", InstallerStatus::kSuccess}, {"yes", InstallerStatus::kError},
               {"0", InstallerStatus::kError},   {"", InstallerStatus::kError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.optional);
    manager.Reset();
    auto operation = Make<CreateFolder>({"path", "Data", "optional", c.optional});
    InstallerStatus result = operation->ConflictCheck();
    EXPECT_EQ(result.level, c.level) << result.message;
    // The tag shows that the failure came from the manager. Optional works on that kind of
    // failure, not on a refusal by the operation's own scope check, as the test of paths leaving
    // the scope shows.
    EXPECT_TRUE(Contains(result.message, "(ConflictManager::CreateFoldersForPath)")) << result.message;
  }
}

TEST_F(CreateFolderTest, OutsideEveryPassTheManagerRefuses) {
  // The operation registers under the number held in the shared state, and 0 stands for no running
  // pass. The lookup at the end asks about that same number.
  state.passNumber = 0;
  auto operation = Make<CreateFolder>({"path", "Data"});
  EXPECT_EQ(operation->ConflictCheck().level, InstallerStatus::kError);
  EXPECT_EQ(After("Data", 0), Type::None);
}

TEST_F(CreateFolderTest, AttributesAndValidation) {
  // Errors surface at two points. An unknown attribute or keyword value, including one with the
  // wrong case such as "Recursive", fails in Create; a combination that makes no sense, such as a
  // message without recursive, passes Create and fails in Validate.
  struct Case {
    const char* name;
    std::vector<const char*> pairs;
    int32_t createLevel;
    int32_t validateLevel;
  } cases[] = {
      {"recursive with a message", {"path", "D", "uninstall", "recursive", "option_message", "Keep saves?"},
       InstallerStatus::kSuccess, InstallerStatus::kSuccess},
      {"message without recursive", {"path", "D", "option_message", "Keep saves?"}, InstallerStatus::kSuccess,
       InstallerStatus::kError},
      {"bad uninstall type", {"path", "D", "uninstall", "Recursive"}, InstallerStatus::kError, InstallerStatus::kSuccess},
      {"bad conflict", {"path", "D", "conflict", "Replace"}, InstallerStatus::kError, InstallerStatus::kSuccess},
      {"unknown attribute", {"path", "D", "colour", "red"}, InstallerStatus::kError, InstallerStatus::kSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char*> attributes = c.pairs;
    // Create receives a bare pointer without a count, so the list of names and values has to end
    // with a null.
    attributes.push_back(nullptr);
    FileOperation* made = nullptr;
    EXPECT_EQ(CreateFolder::Create(&made, attributes.data()).level, c.createLevel);
    ASSERT_NE(made, nullptr);  // made whatever the attributes say
    // Create hands ownership over through the out pointer even when it reports an error, so the
    // object must be freed in those cases too.
    std::unique_ptr<FileOperation> operation(made);
    // After a failed Create, Validate can still succeed. A caller therefore has to heed Create's
    // own status, as the bad attribute is not reported a second time.
    EXPECT_EQ(operation->Validate().level, c.validateLevel);
  }
}

TEST_F(CreateFolderTest, GrantEveryoneReachesTheRecord) {
  // Both values are needed: a record that kept a fixed default would pass one of them.
  for (const char* grant : {"0", "1"}) {
    SCOPED_TRACE(grant);
    manager.Reset();
    auto operation = Make<CreateFolder>({"path", "Data", "grant_everyone", grant});
    ASSERT_EQ(operation->ConflictCheck().level, InstallerStatus::kSuccess);
    // This lookup takes the full path in backslash form, unlike After, which takes a relative one
    // with slashes. The reference points at the stored record, so it is read before the next
    // Reset.
    auto& record = manager.FindOrCreateObject(1, PathToWindows(temp.Join("Data"))).second;
    EXPECT_EQ(record.grantEveryone, grant[0] == '1');
  }
}

// A product's file list may not make folders outside the folder its scope names.
TEST_F(CreateFolderTest, APathThatLeavesTheScopeIsRefusedAndNothingRegistered) {
  temp.MakeFolder("Game");
  state.targetPath = Folder("Game");
  // Each path ends at "Evil" beside "Game". "Data\\..\\..\\Evil" goes one level down and two up,
  // so looking at the start of the path is not enough, and the last one shows that forward slashes
  // count as separators too.
  for (const char* path : {"..\\Evil", "Data\\..\\..\\Evil", "Data/../../Evil"}) {
    SCOPED_TRACE(path);
    auto operation = Make<CreateFolder>({"path", path});
    InstallerStatus result = operation->ConflictCheck();
    EXPECT_EQ(result.level, InstallerStatus::kError);
    // The refusal comes from the operation, before the manager is asked to register anything,
    // which is why "Evil" stays None.
    EXPECT_TRUE(Contains(result.message, "(CreateFolder::ConflictCheck)")) << result.message;
    EXPECT_EQ(After("Evil"), Type::None);
  }
  // Optional does not soften it.
  auto optional = Make<CreateFolder>({"path", "..\\Evil", "optional", "1"});
  EXPECT_EQ(optional->ConflictCheck().level, InstallerStatus::kError);
}

// Replacing the scope folder would register everything in it as deleted.
TEST_F(CreateFolderTest, TheScopeFolderIsNeverReplaced) {
  temp.MakeFolder("Desktop");
  temp.WriteFile("Desktop/note.txt", "mine");
  state.targetPath = Folder("Desktop");
  // All three name the scope folder itself. "Sub" is not created here, so "Sub\\.." has to be
  // resolved from the text of the path and not by looking for the folder.
  for (const char* path : {"", ".", "Sub\\.."}) {
    SCOPED_TRACE(path);
    manager.Reset();
    InstallerStatus result = Make<CreateFolder>({"path", path, "conflict", "replace"})->ConflictCheck();
    EXPECT_EQ(result.level, InstallerStatus::kError) << result.message;
    EXPECT_EQ(After("Desktop/note.txt"), Type::File);
  }
  // Overlaying it leaves its contents alone, as replacing a folder below it is the list's own choice.
  manager.Reset();
  EXPECT_EQ(Make<CreateFolder>({"path", "", "conflict", "overlay_folders"})->ConflictCheck().level,
            InstallerStatus::kSuccess);
  EXPECT_EQ(After("Desktop/note.txt"), Type::File);
  temp.MakeFolder("Desktop/Old");
  temp.WriteFile("Desktop/Old/x", "1");
  // Replacing an existing folder yields a warning, not a success, so the check is that it is no
  // error.
  EXPECT_NE(Make<CreateFolder>({"path", "Old", "conflict", "replace"})->ConflictCheck().level, InstallerStatus::kError);
  EXPECT_EQ(After("Desktop/Old/x"), Type::None);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
