// Shortcuts through the conflict check, the commit and the postflight, on real files.
#include "Corvanta/Installer/Operations/CreateShortcut.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/TempDir.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {
namespace {

using Attributes = std::vector<const char*>;

// Takes CreateShortcut operations through their life: made from name/value attributes, checked,
// committed and finished in Postflight, with the resulting symbolic links read back from disk.
// ConflictCheck enters the shortcut's path in the conflict manager, Commit brings the manager's
// record to disk, and Postflight then deals with the link, so the calls must come in that order.
// The manager and the installer state are process-wide; SetUp and TearDown reset both, and the
// state's folders decide where relative paths lead. Further tests cover refused paths, bad
// attributes and the parser's element.
class CreateShortcutTest : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    manager.Reset();
    state.Reset();
    // Every path in the state gets a folder of its own, so a link's target shows which one was
    // used.
    for (const char* folder : {"src", "install", "uninstall", "links"}) temp.MakeFolder(folder);
    state.installFolder = Key("install") + "\\";
    state.uninstallRegistryKey = Key("uninstall") + "\\";
    state.sourcePath = Key("src") + "\\";
    state.targetPath = Key("links") + "\\";
    // Matches the pass 1 the tests give the manager directly; pass 2 then stands for later work.
    state.passNumber = 1;
    // The tests compare message texts, so the patterns with their %s are set here instead of
    // relying on the defaults.
    InstallerLocalization.Set("CouldntCreateShortcut%s", "Could not create the shortcut %s.");
    InstallerLocalization.Set("File%sNotFound", "File %s not found.");
    InstallerLocalization.Set("CreatedShortcut%s", "Created %s.");
  }
  void TearDown() override {
    // Manager and state outlive the fixture, so objects, paths and the pass number would otherwise
    // reach the next test.
    manager.Reset();
    state.Reset();
    state.installFolder.clear();
    state.uninstallRegistryKey.clear();
    state.sourcePath.clear();
    state.targetPath.clear();
    state.passNumber = 0;
    InstallerLocalization.ResetToDefaults();
  }

  std::string Key(const std::string& relative) const { return PathToWindows(temp.Join(relative)); }
  // Makes the operation from name/value pairs; the factory's result is kept in created.
  std::unique_ptr<CreateShortcut> Make(Attributes attributes) {
    // The factory gets a bare array without a length, so a null marks its end. The vector was
    // passed by value, and the caller's stays as it was.
    attributes.push_back(nullptr);
    FileOperation* operation = nullptr;
    // An operation comes back even when an attribute is refused; the refusal is in created, so
    // tests look there as well as at the pointer.
    created = CreateShortcut::Create(&operation, attributes.data());
    return std::unique_ptr<CreateShortcut>(static_cast<CreateShortcut*>(operation));
  }
  // The pre-creation and the commit of everything registered.
  void Commit() {
    std::vector<InstallerStatus> collected;
    ASSERT_TRUE(manager.CreateAllObjects(collected));
    // The result is held back so that EndCommit runs, and can add its statuses, even when
    // resolving failed.
    const bool committed = manager.ResolveConflicts(collected);
    manager.EndCommit(collected);
    std::string messages;
    for (const InstallerStatus& status : collected) messages += status.message + "\n";
    // A failed ASSERT here leaves only this helper; the calling test runs on.
    ASSERT_TRUE(committed) << messages;
  }
  // Where the link at the path points; "" when there is no link.
  std::string LinkTarget(const std::string& relative) const {
    char target[4096];
    // readlink adds no terminating zero, hence the explicit length. It returns -1 for a missing
    // path and for a regular file, so both give "".
    ssize_t length = ::readlink(temp.Join(relative).c_str(), target, sizeof target);
    return length > 0 ? std::string(target, size_t(length)) : "";
  }

  InstallerStatus created;
  ConflictManager& manager = ConflictManager::Get();
  InstallerState& state = GetInstallerState();
};

// Runs the full sequence for the different origins. With "user", the third case, links/Game 3 must
// point at install/Game.app; the same relative path under another origin leads to another folder.
TEST_F(CreateShortcutTest, EachOriginLinksToItsFolderAfterTheCommit) {
  struct Case {
    const char* name;
    const char* origin;  // null: no attribute
    const char* folder;
    bool oldFile;        // a file stands at the shortcut path already
  } cases[] = {
      {"no origin: the source path", nullptr, "src", false},
      {"source, over an old file", "source", "src", true},
      {"user: the install folder", "user", "install", false},
      {"uninstall: the uninstall folder", "uninstall", "uninstall", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's shortcut, or Commit would deal with it again.
    manager.Reset();
    // The counter gives each case its own link, "Game 1" to "Game 4".
    const std::string folder = c.folder, name = "Game " + std::to_string(++index);
    temp.MakeFolder(folder + "/Game.app");
    if (c.oldFile) temp.WriteFile("links/" + name, "old");
    // The vector holds bare pointers, one of them into name, which therefore has to live until
    // Make returns.
    Attributes attributes = {"path", "Game.app", "shortcut_name", name.c_str(), "tooltip", "Play",
                             "is_desktop_shortcut", "1"};
    if (c.origin) attributes.insert(attributes.end(), {"origin", c.origin});
    auto shortcut = Make(attributes);
    ASSERT_EQ(created.level, InstallerStatus::kSuccess) << created.message;
    ASSERT_EQ(shortcut->Validate().level, InstallerStatus::kSuccess);
    // The default strategy replaces an old file with a WARNING.
    InstallerStatus check = shortcut->ConflictCheck();
    EXPECT_EQ(check.level, c.oldFile ? InstallerStatus::kWarning : InstallerStatus::kSuccess) << check.message;
    Commit();
    InstallerStatus posted = shortcut->Postflight();
    EXPECT_EQ(posted.level, InstallerStatus::kMessage);
    EXPECT_EQ(posted.message, "Created " + temp.Join("links/" + name) + ".");
    EXPECT_EQ(LinkTarget("links/" + name), temp.Join(folder + "/Game.app"));
  }
}

// Nothing is committed here, so disk and record differ: Made.txt exists only in the record and
// Old.txt only on disk. Going by the disk would turn the first two results round.
TEST_F(CreateShortcutTest, ASourceCountsAsTheRecordLeavesItAtThisPass) {
  temp.WriteFile("src/Old.txt", "old");
  ASSERT_EQ(manager.AddFile(1, Key("src/Made.txt").c_str(), &UninstallInfo::kNormal, ConflictResolution::kReplace,
                            false).level,
            InstallerStatus::kSuccess);
  ASSERT_EQ(manager.DeleteFile(1, Key("src/Old.txt").c_str()).level, InstallerStatus::kSuccess);
  struct Case {
    const char* name;
    const char* path;
    // An optional shortcut keeps the text about the missing file, but at the level of success and
    // with no action.
    bool optional;
    int32_t level;
    const char* message;
  } cases[] = {
      {"made earlier in the pass", "Made.txt", false, InstallerStatus::kSuccess, ""},
      {"deleted earlier in the pass", "Old.txt", false, InstallerStatus::kError,
       "Could not create the shortcut LINK. File Old.txt not found."},
      {"never there", "Sub/Missing/", false, InstallerStatus::kError,
       "Could not create the shortcut LINK. File Missing not found."},
      {"never there, optional", "Missing.txt", true, InstallerStatus::kSuccess,
       "Could not create the shortcut LINK. File Missing.txt not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The path becomes part of the link's name, so "Sub/Missing/" also tries a name with folders
    // and a separator at the end. The message gives the source's last part, "Missing".
    const std::string name = std::string("to ") + c.path;
    // " +1" has to count as true despite the blank and the sign; read as false, the missing file
    // would be an error.
    auto shortcut = Make({"path", c.path, "shortcut_name", name.c_str(), "optional", c.optional ? " +1" : "0"});
    InstallerStatus check = shortcut->ConflictCheck();
    EXPECT_EQ(check.level, c.level);
    std::string message = c.message;
    // LINK stands for the full link path, which depends on the temporary folder and so can't be in
    // the table.
    if (size_t at = message.find("LINK"); at != std::string::npos)
      message.replace(at, 4, temp.Join("links/" + name));
    EXPECT_EQ(check.message, message);
    if (check.level >= InstallerStatus::kError) {
      EXPECT_EQ(check.action.kind, InstallerStatus::kActionDefaultError);
    }
    if (c.optional) {
      EXPECT_EQ(check.action.kind, InstallerStatus::kActionNone);
    }
    // Success alone is not enough, since the optional case succeeds without a shortcut. Just "to
    // Made.txt" is expected in the record.
    const bool registered = c.level == InstallerStatus::kSuccess && !c.optional;
    EXPECT_EQ(manager.GetObjectTypeAfterPass(1, Key("links/" + name).c_str()),
              registered ? ConflictManager::ObjectType::File : ConflictManager::ObjectType::None);
    // An optional shortcut without its placeholder writes nothing at the postflight.
    if (c.optional) {
      EXPECT_EQ(shortcut->Postflight().level, InstallerStatus::kSuccess);
      EXPECT_FALSE(Corvanta::Test::TempDir::Exists(temp.Join("links/" + name)));
    }
  }
}

// Both shortcuts pass the conflict check with their source present; what makes Postflight hold
// back happens afterwards.
TEST_F(CreateShortcutTest, ThePostflightLeavesALaterPassAloneAndWarnsAboutAVanishedSource) {
  temp.WriteFile("src/Game", "game");
  auto later = Make({"path", "Game", "shortcut_name", "Later"});
  auto vanished = Make({"path", "Game", "shortcut_name", "Vanished"});
  // Levels are ordered, so this lets success and a warning through and stops at an error.
  ASSERT_LE(later->ConflictCheck().level, InstallerStatus::kWarning);
  ASSERT_LE(vanished->ConflictCheck().level, InstallerStatus::kWarning);
  // A file of pass 2 takes over the first shortcut's path, and so is what stands there after the
  // commit.
  ASSERT_EQ(manager.AddFile(2, Key("links/Later").c_str(), &UninstallInfo::kNormal, ConflictResolution::kReplace,
                            false).level,
            InstallerStatus::kSuccess);
  Commit();

  EXPECT_EQ(later->Postflight().level, InstallerStatus::kSuccess);
  EXPECT_EQ(LinkTarget("links/Later"), "");  // the second pass's file, not a link

  // Removed only after the commit, so that Postflight is the first to miss it.
  ASSERT_EQ(::unlink(temp.Join("src/Game").c_str()), 0);
  InstallerStatus posted = vanished->Postflight();
  EXPECT_EQ(posted.level, InstallerStatus::kWarning);
  EXPECT_EQ(posted.action.kind, InstallerStatus::kActionNone);
  // rfind from position 0 tests for a beginning and leaves the rest of the text open. Unlike the
  // conflict check's message, this one gives the shortcut's name as written and the source's full
  // path.
  EXPECT_EQ(posted.message.rfind("Could not create the shortcut Vanished. File " + temp.Join("src/Game") + " not found.", 0),
            0u)
      << posted.message;
  EXPECT_EQ(LinkTarget("links/Vanished"), "");
}

// outside.txt lies in the temporary folder itself, one level above both src and links.
// "Sub\..\..\outside.txt" starts in links, enters Sub, returns to links and then leaves it, which
// a test for a leading ".." would miss.
TEST_F(CreateShortcutTest, PathsThatLeaveTheirScopeAreRefusedAndNothingIsRegistered) {
  temp.WriteFile("src/Game", "game");
  temp.WriteFile("outside.txt", "user's own");
  struct Case {
    const char* name;
    const char* path;
    const char* shortcutName;
  } cases[] = {
      {"shortcut above the target", "Game", "../outside.txt"},
      {"shortcut climbing through a folder", "Game", "Sub\\..\\..\\outside.txt"},
      {"source above the source path", "../outside.txt", "Link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    auto shortcut = Make({"path", c.path, "shortcut_name", c.shortcutName});
    EXPECT_EQ(shortcut->ConflictCheck().level, InstallerStatus::kError);
    // An entry for outside.txt would let a commit replace the user's file.
    EXPECT_EQ(manager.GetObjects().count(Key("outside.txt")), 0u);
    // Postflight is called in spite of the error: with nothing registered it has to succeed
    // without touching the file.
    EXPECT_EQ(shortcut->Postflight().level, InstallerStatus::kSuccess);
    EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("outside.txt")), "user's own");
  }
}

// Parse errors come from the factory and missing values from Validate, and no case has both. The
// operation has to exist either way so that Validate can be called on it.
TEST_F(CreateShortcutTest, AttributeAndValidationErrors) {
  struct Case {
    const char* name;
    Attributes attributes;
    const char* parseError;     // part of the factory's ERROR; null: none
    const char* validateError;  // part of Validate's ERROR; null: none
  } cases[] = {
      {"unknown origin", {"origin", "User", "path", "a", "shortcut_name", "b"},
       "Unrecognized shortcut origin \"User\".", nullptr},
      {"unknown attribute", {"path", "a", "shortcut_name", "b", "icon", "x"}, "\"icon\"", nullptr},
      {"unknown uninstall type", {"path", "a", "shortcut_name", "b", "uninstall", "Skip"}, "\"Skip\"", nullptr},
      {"no path", {"shortcut_name", "Sub\\b"}, nullptr, "Shortcut source path for \"Sub/b\" not specified."},
      {"no shortcut name", {"path", "Sub\\a"}, nullptr, "Shortcut path for \"Sub/a\" not specified."},
      {"recursive uninstall", {"path", "a", "shortcut_name", "b", "uninstall", "recursive"}, nullptr,
       "You can only use recursive uninstallation on folders."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shortcut = Make(c.attributes);
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(created.level, c.parseError ? InstallerStatus::kError : InstallerStatus::kSuccess);
    if (c.parseError) {
      EXPECT_NE(created.message.find(c.parseError), std::string::npos) << created.message;
    }
    InstallerStatus validated = shortcut->Validate();
    EXPECT_EQ(validated.level, c.validateError ? InstallerStatus::kError : InstallerStatus::kSuccess);
    if (c.validateError) {
      EXPECT_NE(validated.message.find(c.validateError), std::string::npos) << validated.message;
    }
    // "User" with a capital is not "user", and a refused value leaves the default origin in place.
    EXPECT_EQ(shortcut->GetOrigin(), CreateShortcut::kSource);
  }
  // src holds no file "a" in this test, so the disk space and weight are not measured from the
  // source.
  auto shortcut = Make({"path", "a", "shortcut_name", "b"});
  EXPECT_EQ(shortcut->CalculateDiskSpaceAndInstallDuration().level, InstallerStatus::kSuccess);
  EXPECT_EQ(shortcut->GetDiskSpace(), 2048);
  EXPECT_EQ(shortcut->GetWeight(), 32768.0f);
}

TEST_F(CreateShortcutTest, TheElementParsesIntoTheOperation) {
  // This registration also covers create_shortcut; without a factory the parser could not make the
  // operation.
  RegisterUninstallOperations();
  const std::string document =
      "<multipass_install><create_shortcut path=\"a\" shortcut_name=\"b\" origin=\"user\" "
      "uninstall=\"skip\"/></multipass_install>";
  FileOperationList list;
  InstallerStatus loaded = FileListParser::LoadFromMemory(document.data(), document.size(), list);
  EXPECT_EQ(loaded.level, InstallerStatus::kSuccess) << loaded.message;
  const CreateShortcut* shortcut = nullptr;
  // The list also holds the operations of the surrounding install element, so the shortcut is
  // looked for by type instead of by index.
  for (size_t index = 0; index < list.GetCount(); ++index)
    if (auto* found = dynamic_cast<CreateShortcut*>(list.GetOperation(index))) shortcut = found;
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->GetOrigin(), CreateShortcut::kUser);
  EXPECT_EQ(shortcut->GetUninstall().type, UninstallInfo::skip);
}

}  // namespace
}  // namespace Corvanta::Installer
