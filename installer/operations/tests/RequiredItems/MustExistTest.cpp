// "must_exist": on disk under the target scope, or by name in the archives in scope, with the
// element's own result for a missing item.
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Operations/RequiredItems.h"
#include "Paths/ScopeFixture.h"

namespace Corvanta::Installer::Test {
namespace {

// Checks that a required item is reported when it is absent, and with which result. An element
// goes from attribute pairs through Create and Validate to ConflictCheck, which does the looking.
// Where it looks depends on the shared installer state: below targetPath on disk, or in the
// archive once one has been pushed. The tests therefore set that state before the check, and the
// base fixture resets it around each test.
class MustExistTest : public ScopeTest {
 protected:
  // The result of a validated element's presence check.
  static InstallerStatus Check(std::initializer_list<const char*> pairs) {
    // Make already expects the factory to succeed, so a test of bad attributes cannot go through
    // this helper.
    auto operation = Make<MustExist>(pairs);
    InstallerStatus validated = operation->Validate();
    EXPECT_EQ(validated.level, InstallerStatus::kSuccess) << validated.message;
    return operation->ConflictCheck();
  }
  // The folder "pack", opened as a directory archive on channel 0.
  void OpenArchiveScope() {
    temp.MakeFolder("pack/Data");
    temp.WriteFile("pack/Data/a.txt", "archived");
    ArchiveHandle archive = 0;
    ASSERT_TRUE(SFileOpenArchive(temp.Join("pack").c_str(), 0, 0, &archive));
    // From here on a presence check asks the archive instead of the disk.
    state.PushArchive(0, archive);
  }
};

// An item of the right name but the wrong type counts as missing: "file" is an error when a folder
// is required, just as "none" is.
TEST_F(MustExistTest, OnDiskTheTypeMustMatch) {
  temp.WriteFile("file", "1");
  temp.MakeFolder("folder");
  struct Case {
    const char* type;
    const char* path;
    int32_t level;
  } cases[] = {
      {"file", "file", InstallerStatus::kSuccess},  {"file", "folder", InstallerStatus::kError},
      {"file", "none", InstallerStatus::kError},    {"folder", "folder", InstallerStatus::kSuccess},
      {"folder", "file", InstallerStatus::kError},  {"folder", "none", InstallerStatus::kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " at " + c.path);
    EXPECT_EQ(Check({"type", c.type, "path", c.path}).level, c.level);
  }
}

TEST_F(MustExistTest, TheMissingResultIsTheElementsOrOneNamingTheRelativePath) {
  // The key itself contains %s, and the text's %s receives the path relative to the target, with
  // forward slashes: Data\a.txt is reported as Data/a.txt.
  InstallerLocalization.Set("RequiredFile%sMissing", "The file %s is missing.");
  InstallerLocalization.Set("RequiredFolder%sMissing", "The folder %s is missing.");
  struct Case {
    const char* name;
    std::vector<const char*> pairs;
    int32_t level;
    const char* message;
    // The action follows the message: the default message comes with the open action, the
    // element's own text with the default error action, and an empty text with none.
    int32_t action;
  } cases[] = {
      {"file default", {"type", "file", "path", "Data\\a.txt"}, InstallerStatus::kError,
       "The file Data/a.txt is missing.", InstallerStatus::kActionOpen},
      {"folder default", {"type", "folder", "path", "Data\\Maps"}, InstallerStatus::kError,
       "The folder Data/Maps is missing.", InstallerStatus::kActionOpen},
      {"empty warning", {"type", "file", "path", "a", "warning", ""}, InstallerStatus::kWarning, "",
       InstallerStatus::kActionNone},
      {"warning then error", {"type", "file", "path", "a", "warning", "w", "error", "e"}, InstallerStatus::kError, "e",
       InstallerStatus::kActionDefaultError},
      {"error then warning", {"type", "file", "path", "a", "error", "e", "warning", "w"}, InstallerStatus::kWarning,
       "w", InstallerStatus::kActionDefaultError},
  };
  // Of "warning" and "error" the later one decides both level and text, so "w" then "e" gives the
  // error "e", and the reverse gives the warning "w".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char*> attributes = c.pairs;
    attributes.push_back(nullptr);
    // Calls the factory directly because Make takes an initializer list, while these pairs are
    // held in a vector.
    FileOperation* made = nullptr;
    ASSERT_EQ(MustExist::Create(&made, attributes.data()).level, InstallerStatus::kSuccess);
    std::unique_ptr<FileOperation> operation(made);
    ASSERT_EQ(operation->Validate().level, InstallerStatus::kSuccess);
    InstallerStatus result = operation->ConflictCheck();
    EXPECT_EQ(result.level, c.level);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.action.kind, c.action);
  }
}

TEST_F(MustExistTest, AttributesAndValidation) {
  InstallerStatus created;
  // Types are matched as written. The failed parse still leaves an operation, with no type set,
  // and validating it reports that separately.
  auto capital = Make<MustExist>({"type", "File", "path", "a"}, &created);
  EXPECT_EQ(created.level, InstallerStatus::kError);
  EXPECT_TRUE(Contains(created.message, "\"File\"") && Contains(created.message, "(MustExist::SetItemType)"))
      << created.message;
  InstallerStatus untyped = capital->Validate();
  EXPECT_EQ(untyped.level, InstallerStatus::kError);
  EXPECT_TRUE(Contains(untyped.message, "Type not specified.")) << untyped.message;
  InstallerStatus pathless = Make<MustExist>({"type", "file"})->Validate();
  EXPECT_EQ(pathless.level, InstallerStatus::kError);
  EXPECT_TRUE(Contains(pathless.message, "Path not specified.")) << pathless.message;
  // An attribute the element does not know fails the factory call, though the type and path are
  // complete.
  Make<MustExist>({"type", "file", "path", "a", "colour", "red"}, &created);
  EXPECT_EQ(created.level, InstallerStatus::kError);
}

TEST_F(MustExistTest, InAnArchiveScopeTheFileIsLookedForByItsName) {
  OpenArchiveScope();
  // The target scope plays no part: the name is the archive's.
  temp.MakeFolder("target");
  // This file exists only on disk, so the error for it below proves that the target folder is not
  // consulted while an archive is in scope.
  temp.WriteFile("target/disk-only.txt", "1");
  state.targetPath = Folder("target");
  EXPECT_EQ(Check({"type", "file", "path", "Data\\a.txt"}).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Check({"type", "file", "path", "disk-only.txt"}).level, InstallerStatus::kError);
  // Folders cannot be required there, whether they exist or not.
  for (const char* path : {"Data", "Nowhere"}) {
    SCOPED_TRACE(path);
    // Check expects Validate to succeed, so the refusal of a folder comes from ConflictCheck,
    // where the scope is known.
    InstallerStatus folder = Check({"type", "folder", "path", path});
    EXPECT_EQ(folder.level, InstallerStatus::kError);
    EXPECT_TRUE(Contains(folder.message, "Only 'file' type is supported with an archive.")) << folder.message;
  }
}

TEST_F(MustExistTest, APathThatLeavesTheScopeIsRefused) {
  temp.MakeFolder("Game");
  temp.WriteFile("outside.txt", "1");
  state.targetPath = Folder("Game");
  // The file does exist, and the element asks for a mere warning when it is missing. The result is
  // still an error, because leaving the scope is a refusal of its own and not a missing item.
  InstallerStatus result = Check({"type", "file", "path", "..\\outside.txt", "warning", "missing"});
  EXPECT_EQ(result.level, InstallerStatus::kError);
  EXPECT_TRUE(Contains(result.message, "(MustExist::ConflictCheck)")) << result.message;
  // Outside every scope the path stands alone.
  state.targetPath.clear();
  // The same file is accepted through an absolute path, although it contains "..", since there is
  // no target folder left to leave.
  EXPECT_EQ(Check({"type", "file", "path", temp.Join("Game/../outside.txt").c_str()}).level, InstallerStatus::kSuccess);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
