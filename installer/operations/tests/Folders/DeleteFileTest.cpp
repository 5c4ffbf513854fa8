// "delete": the three types against the disk and the pass, the optional and warning answers, the
// source scope, and the paths a file list may not delete.
#include <functional>

#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Installer/Operations/Folders.h"
#include "Paths/ScopeFixture.h"

namespace Corvanta::Installer::Test {
namespace {

using Corvanta::Test::TempDir;
using DeleteFileTest = ScopeTest;

TEST_F(DeleteFileTest, TypeIsAKeywordAsWritten) {
  InstallerStatus created;
  // The keyword is "folder", so the capital letter makes it unknown. The second argument of Make
  // receives the status of the creation, which this test expects to be an error.
  auto operation = Make<DeleteFile>({"type", "Folder", "path", ""}, &created);
  EXPECT_EQ(created.level, InstallerStatus::kError);
  EXPECT_EQ(created.message, "Unrecognized delete type \"Folder\". (DeleteFile::SetType)");
  // Still a deletion of a file, which needs a path.
  InstallerStatus validated = operation->Validate();
  EXPECT_EQ(validated.level, InstallerStatus::kError);
  EXPECT_TRUE(Contains(validated.message, "(DeleteFile::Validate)")) << validated.message;
  for (const char* type : {"folder", "recursive_folder"}) {
    SCOPED_TRACE(type);
    // The two folder types pass Validate without a path, as an empty path names the scope folder.
    // Whether that folder may be deleted is decided later, in ConflictCheck.
    EXPECT_EQ(Make<DeleteFile>({"type", type})->Validate().level, InstallerStatus::kSuccess);
  }
}

TEST_F(DeleteFileTest, WeighsAndTakesNoSpace) {
  auto operation = Make<DeleteFile>({"path", "a"});
  EXPECT_EQ(operation->CalculateDiskSpaceAndInstallDuration().level, InstallerStatus::kSuccess);
  // The weight is a fixed 1024 even though no file "a" was written here, so it does not come from
  // the file's size. The space stays 0, as a deletion claims none and is not credited with what it
  // frees.
  EXPECT_EQ(operation->GetWeight(), 1024.0f);
  EXPECT_EQ(operation->GetDiskSpace(), 0);
}

// Each deletion against what the disk and earlier registrations of the pass hold.
TEST_F(DeleteFileTest, DeletionsAgainstTheDiskAndThePass) {
  using Pairs = std::vector<const char*>;
  // The table fixes how the answers rank. An element's own warning shows over a success but gives
  // way to the manager's warning about a missing file. Optional turns missing, wrong type and not
  // empty into a silent success and leaves whatever lies at "x" alone.
  struct Case {
    const char* name;
    // Receives the folder on disk and the manager, so that a case can prepare files as well as
    // registrations made earlier in the pass.
    std::function<void(const TempDir&, ConflictManager&)> arrange;
    Pairs pairs;
    int32_t level;
    const char* fragment;  // in the message; "" for none
    Type after;            // what lies at "x" after the pass
  } cases[] = {
      {"file", [](const TempDir& d, ConflictManager& m) { d.WriteFile("x", "1"); }, {"path", "x"}, InstallerStatus::kSuccess, "", Type::None},
      {"missing file", [](const TempDir&, ConflictManager&) {}, {"path", "x"}, InstallerStatus::kWarning,
       "(ConflictManager::DeleteFile/missing)", Type::None},
      {"missing optional file drops the warning", [](const TempDir&, ConflictManager&) {},
       {"path", "x", "optional", "1", "warning", "w"}, InstallerStatus::kSuccess, "", Type::None},
      {"optional file that is a folder", [](const TempDir& d, ConflictManager& m) { d.MakeFolder("x"); },
       {"path", "x", "optional", "1"}, InstallerStatus::kSuccess, "", Type::Folder},
      {"warning over success", [](const TempDir& d, ConflictManager& m) { d.WriteFile("x", "1"); },
       {"path", "x", "warning", "Old file removed"}, InstallerStatus::kWarning, "Old file removed", Type::None},
      {"manager's warning replaces the element's", [](const TempDir&, ConflictManager&) {}, {"path", "x", "warning", "mine"},
       InstallerStatus::kWarning, "(ConflictManager::DeleteFile/missing)", Type::None},
      {"empty folder", [](const TempDir& d, ConflictManager& m) { d.MakeFolder("x"); }, {"type", "folder", "path", "x"},
       InstallerStatus::kSuccess, "", Type::None},
      {"folder not empty", [](const TempDir& d, ConflictManager& m) { d.MakeFolder("x"); d.WriteFile("x/f", "1"); },
       {"type", "folder", "path", "x"}, InstallerStatus::kError, "(DeleteFile::ConflictCheck/not empty)", Type::Folder},
      {"optional folder not empty", [](const TempDir& d, ConflictManager& m) { d.MakeFolder("x"); d.WriteFile("x/f", "1"); },
       {"type", "folder", "path", "x", "optional", "1"}, InstallerStatus::kSuccess, "", Type::Folder},
      {"folder emptied earlier in the pass",
       [](const TempDir& d, ConflictManager& m) {
         d.MakeFolder("x");
         d.WriteFile("x/f", "1");
         // The order matters: with the file's deletion registered first, the folder counts as
         // empty for this pass. Without it the same folder gives the "not empty" error of the
         // cases above.
         EXPECT_EQ(m.DeleteFile(1, d.Join("x/f").c_str()).level, InstallerStatus::kSuccess);
       },
       {"type", "folder", "path", "x"}, InstallerStatus::kSuccess, "", Type::None},
      {"recursive folder", [](const TempDir& d, ConflictManager& m) { d.MakeFolder("x"); d.WriteFile("x/f", "1"); },
       {"type", "recursive_folder", "path", "x"}, InstallerStatus::kSuccess, "", Type::None},
      {"optional recursive folder that is a file", [](const TempDir& d, ConflictManager& m) { d.WriteFile("x", "1"); },
       {"type", "recursive_folder", "path", "x", "optional", "1"}, InstallerStatus::kSuccess, "", Type::File},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "x" is a file in some cases, a folder in others and absent in the rest, so both the record
    // and the disk are cleared before each one. The removal's result is ignored because there may
    // be nothing to remove.
    manager.Reset();
    (void)TempDir::RemoveTree(temp.Join("x"));
    // Has to follow the Reset, which would otherwise wipe a registration made by the arrangement.
    c.arrange(temp, manager);
    std::vector<const char*> attributes = c.pairs;
    attributes.push_back(nullptr);
    FileOperation* made = nullptr;
    // Stops the test on failure, since the rows are about ConflictCheck and mean nothing if the
    // attributes were not accepted.
    ASSERT_EQ(DeleteFile::Create(&made, attributes.data()).level, InstallerStatus::kSuccess);
    std::unique_ptr<FileOperation> operation(made);
    InstallerStatus result = operation->ConflictCheck();
    EXPECT_EQ(result.level, c.level) << result.message;
    if (*c.fragment) {
      EXPECT_TRUE(Contains(result.message, c.fragment)) << result.message;
    } else {
      // No fragment means that the message must be empty, not that it goes unchecked. This differs
      // from create_folder, where optional keeps the failure's text.
      EXPECT_EQ(result.message, "");
    }
    EXPECT_EQ(After("x"), c.after);
  }
}

TEST_F(DeleteFileTest, NotEmptyNamesTheFolderWithItsAction) {
  InstallerLocalization.Set("ErrorDeletingFolder%s", "Cannot delete %s.");
  temp.MakeFolder("x");
  temp.WriteFile("x/f", "1");
  InstallerStatus result = Make<DeleteFile>({"type", "folder", "path", "x"})->ConflictCheck();
  // The status carries the kind of action next to the text, so a caller can recognise a folder
  // that is not empty without parsing a localized message.
  EXPECT_EQ(result.action.kind, InstallerStatus::kActionFolderNotEmpty);
  EXPECT_TRUE(Contains(result.message, "Cannot delete " + temp.Join("x") + ".")) << result.message;
  // A refused folder deletion may not leave part of its work behind: the file inside keeps its
  // registration as a file.
  EXPECT_EQ(After("x/f"), Type::File);
}

TEST_F(DeleteFileTest, UseSourcePathDeletesUnderTheSource) {
  temp.MakeFolder("src");
  temp.WriteFile("src/moved", "1");
  // The same relative name exists in both places, so a deletion that used the wrong base would
  // show up as the other file going missing.
  temp.WriteFile("moved", "1");
  state.sourcePath = Folder("src");
  ASSERT_EQ(Make<DeleteFile>({"path", "moved", "__use_source_path__", "1"})->ConflictCheck().level,
            InstallerStatus::kSuccess);
  EXPECT_EQ(After("src/moved"), Type::None);
  EXPECT_EQ(After("moved"), Type::File);
}

TEST_F(DeleteFileTest, OutsideEveryPassTheManagerRefuses) {
  temp.WriteFile("x", "1");
  // With no running pass there is nothing to register the deletion under. The file does exist, so
  // the error cannot be about a missing one.
  state.passNumber = 0;
  EXPECT_EQ(Make<DeleteFile>({"path", "x"})->ConflictCheck().level, InstallerStatus::kError);
}

// Under desktop, documents or the home folder a file list could otherwise wipe the user's folder
// or reach beside it.
TEST_F(DeleteFileTest, TheScopeFolderAndWhatLiesOutsideItAreNeverDeleted) {
  temp.MakeFolder("home/Desktop");
  temp.WriteFile("home/Desktop/note.txt", "mine");
  temp.WriteFile("home/secret.txt", "mine");
  // The scope is "home/Desktop". The empty path, "." and "Sub\\.." name that folder itself, ".."
  // its parent and "..\\secret.txt" a neighbour. "..\\..\\home" climbs to the root of the test
  // folder and comes down again to "home", which contains the scope.
  struct Case {
    const char* name;
    const char* type;
    const char* path;
    bool source;
  } cases[] = {
      {"recursive root, empty path", "recursive_folder", "", false},
      {"recursive root, dot", "recursive_folder", ".", false},
      {"recursive root, climbs back", "recursive_folder", "Sub\\..", false},
      {"recursive root of the source scope", "recursive_folder", "", true},
      {"recursive beside the scope", "recursive_folder", "..", false},
      {"file beside the scope", "file", "..\\secret.txt", false},
      {"file beside the source scope", "file", "../secret.txt", true},
      {"folder beside the scope", "folder", "..\\..\\home", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    // Just one of the two scopes is set in each case. The refusal then has to come from the scope
    // that "__use_source_path__" selects, since the other one is empty.
    state.targetPath = c.source ? "" : Folder("home/Desktop");
    state.sourcePath = c.source ? Folder("home/Desktop") : "";
    InstallerStatus result =
        Make<DeleteFile>({"type", c.type, "path", c.path, "__use_source_path__", c.source ? "1" : "0", "optional", "1"})
            ->ConflictCheck();
    EXPECT_EQ(result.level, InstallerStatus::kError) << result.message;
    EXPECT_TRUE(Contains(result.message, "(DeleteFile::ConflictCheck)")) << result.message;
    // The folder and both files are checked after each case, as a deletion that went through would
    // take different ones depending on the path.
    EXPECT_EQ(After("home/Desktop"), Type::Folder);
    EXPECT_EQ(After("home/Desktop/note.txt"), Type::File);
    EXPECT_EQ(After("home/secret.txt"), Type::File);
  }
}

TEST_F(DeleteFileTest, BelowTheScopeAndOutsideEveryScopeFoldersStillGo) {
  temp.MakeFolder("home/Desktop/Old");
  // A subfolder of the scope folder.
  state.targetPath = Folder("home/Desktop");
  // The scope protects its own folder and what lies outside it, not what lies below: "Old" is one
  // level down and may go with all it holds.
  EXPECT_EQ(Make<DeleteFile>({"type", "recursive_folder", "path", "Old"})->ConflictCheck().level,
            InstallerStatus::kSuccess);
  EXPECT_EQ(After("home/Desktop/Old"), Type::None);
  // Outside every scope the path stands alone.
  manager.Reset();
  // With an empty scope there is no scope folder to protect, so the same "Desktop" that is refused
  // above as a scope can be deleted by its full path.
  state.targetPath.clear();
  // The string from Join lives until the end of the whole chained expression, so the pointer in
  // the attributes is still valid when ConflictCheck runs.
  EXPECT_EQ(Make<DeleteFile>({"type", "recursive_folder", "path", temp.Join("home/Desktop").c_str()})
                ->ConflictCheck()
                .level,
            InstallerStatus::kSuccess);
  EXPECT_EQ(After("home/Desktop"), Type::None);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
