/*
 * Registers files, folders and deletions with a ConflictManager and checks what it plans for them,
 * without carrying any plan out. A test lays out real objects below a temporary folder, registers
 * operations for a pass, then compares the returned status with the entry recorded for that path
 * and pass. The table tests run their cases against one manager and one folder, so each case
 * resets the manager, and where the cases share the name "t" also removes it from disk, before it
 * arranges the next state.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "ConflictManager/ConflictManagerFixture.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/RunAsNobody.h"

namespace Corvanta::Installer {
namespace {

// Adds wrappers that turn a name relative to the temporary folder into the absolute path the
// manager demands. The two Add wrappers go through the OrWarn calls, where a refused optional
// registration comes back as a warning; the Delete wrappers have no optional form. Tests that need
// the bare call, or a path that is not absolute, call the manager directly.
class RegistrationTest : public ConflictManagerTest {
 protected:
  // Without a rule the manager gets a null pointer, and with optional left false a refusal keeps
  // its error level.
  InstallerStatus AddFile(uint32_t pass, const std::string& relative, const ConflictResolution& resolution,
                          const UninstallInfo* rule = nullptr, bool optional = false) {
    return manager.AddFileOrWarn(pass, temp.Join(relative).c_str(), rule, resolution, optional);
  }
  // A null rule leaves UninstallInfo::kNormal on the entry, as "new folder" in the file table
  // shows. The grantEveryone value is read back from Record, not from the entry of a single pass.
  InstallerStatus AddFolder(uint32_t pass, const std::string& relative, const ConflictResolution& resolution,
                            const UninstallInfo* rule = nullptr, bool optional = false, bool grantEveryone = true) {
    return manager.AddFolderOrWarn(pass, temp.Join(relative).c_str(), rule, resolution, optional, grantEveryone);
  }
  InstallerStatus DeleteFile(uint32_t pass, const std::string& relative) {
    return manager.DeleteFile(pass, temp.Join(relative).c_str());
  }
  InstallerStatus DeleteFolder(uint32_t pass, const std::string& relative) {
    return manager.DeleteFolder(pass, temp.Join(relative).c_str());
  }
  // "/tmp/.../relative" as messages show it.
  std::string Shown(const std::string& relative) const { return temp.Join(relative); }

  // An empty fragment demands an empty message. It needs its own branch because find("") matches
  // at position 0 of any string, so a status with an unexpected message would pass.
  static void ExpectResult(const InstallerStatus& status, int32_t level, const std::string& fragment) {
    EXPECT_EQ(status.level, level) << status.message;
    if (fragment.empty()) {
      EXPECT_EQ(status.message, "");
    } else {
      EXPECT_NE(status.message.find(fragment), std::string::npos) << status.message;
    }
  }

  // The case tables hold pointers to these members, which live as long as the fixture object and
  // so outlast the loop over the cases.
  const ConflictResolution warn{ConflictResolution::warn, {}};
  const ConflictResolution replace{ConflictResolution::replace, {}};
  const ConflictResolution alreadyInstalled{ConflictResolution::already_installed, {}};
  const ConflictResolution overlay{ConflictResolution::overlay_folders, {}};
};

// What a file registered in pass 1 makes of each state "t" can be in; a refused registration
// leaves the entry as it found it (state, rule and name).
TEST_F(RegistrationTest, AddFileStateTransitions) {
  // Entries keep a pointer to their rule and the checks compare addresses, so two separate objects
  // show which registration's rule was kept. In "registered twice" the entry must still point to
  // first.
  UninstallInfo first, second;
  first.type = UninstallInfo::skip;
  second.type = UninstallInfo::defer;
  // Each case arranges "t", registers it with the second rule and lists the expected entry.
  // diskName is the entry's name in the pass: "t.temp" once something new is planned there, "t"
  // while the existing object stays. "deleted file" succeeds even with alreadyInstalled, because
  // the deletion planned earlier in the pass has already settled the conflict.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const ConflictResolution* resolution;
    State state;
    const UninstallInfo* rule;
    const char* diskName;
    int32_t level;
    std::string message;
  } cases[] = {
      {"absent", [] {}, &warn, State::NewFile, &second, "t.temp", InstallerStatus::kSuccess, ""},
      {"deleted file", [&] { temp.WriteFile("t", "x"), (void)DeleteFile(1, "t"); }, &alreadyInstalled,
       State::ReplacedFile, &second, "t.temp", InstallerStatus::kSuccess, ""},
      {"existing file, replace", [&] { temp.WriteFile("t", "x"); }, &replace, State::ReplacedFile, &second, "t.temp",
       InstallerStatus::kSuccess, ""},
      {"existing file, warn", [&] { temp.WriteFile("t", "x"); }, &warn, State::ReplacedFile, &second, "t.temp",
       InstallerStatus::kWarning, "<File" + Shown("t") + "WillBeOverwritten>"},
      {"existing file, already installed", [&] { temp.WriteFile("t", "x"); }, &alreadyInstalled, State::ExistingFile,
       &UninstallInfo::kNormal, "t", InstallerStatus::kError, "AlreadyInstalled>"},
      {"existing file, overlay", [&] { temp.WriteFile("t", "x"); }, &overlay, State::ExistingFile,
       &UninstallInfo::kNormal, "t", InstallerStatus::kError, "Folder-overlay isn't a valid file conflict"},
      {"deleted folder", [&] { temp.MakeFolder("t"), (void)DeleteFolder(1, "t"); }, &warn, State::FileOverFolder,
       &second, "t.temp", InstallerStatus::kSuccess, ""},
      {"registered twice", [&] { (void)AddFile(1, "t", replace, &first); }, &warn, State::NewFile, &first, "t.temp",
       InstallerStatus::kSuccess, ""},
      {"new folder", [&] { (void)AddFolder(1, "t", replace); }, &replace, State::NewFolder, &UninstallInfo::kNormal,
       "t.temp", InstallerStatus::kError,
       "<CouldntCreateFile" + Shown("t") + "> <FoldertAlreadyExists> (ConflictManager::AddFile)"},
      {"existing folder", [&] { temp.MakeFolder("t"); }, &replace, State::ExistingFolder, &UninstallInfo::kNormal, "t",
       InstallerStatus::kError, "<FoldertAlreadyExists> (ConflictManager::AddFile)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    // Reset does not touch the disk, so the previous case's "t" has to go as well. A failed
    // removal is accepted when nothing is there, as before the first case.
    ASSERT_TRUE(Corvanta::Test::TempDir::RemoveTree(temp.Join("t")) || !Corvanta::Test::TempDir::Exists(temp.Join("t")));
    c.arrange();
    // The registration under test is not optional, so the level in the table is the manager's own
    // verdict, not one lowered to a warning.
    ExpectResult(AddFile(1, "t", *c.resolution, &second), c.level, c.message);
    const ConflictManager::PassEntry& entry = Entry("t", 1);
    EXPECT_EQ(entry.state, c.state);
    EXPECT_EQ(entry.uninstall, c.rule);
    EXPECT_EQ(entry.name, c.diskName);
  }
}

// An optional file that fails its checks is a warning and plans nothing: a read-only file is
// neither replaced nor deleted. Read-only means nothing to root, so the checks run as nobody.
TEST_F(RegistrationTest, RefusedOptionalFileLeavesTheUserFileAlone) {
  temp.WriteFile("mine", "x");
  // The same registration without the optional flag is an error, as "existing file, already
  // installed" in the table above shows; here only the level drops, and the message stays.
  const InstallerStatus optional = AddFile(1, "mine", alreadyInstalled, nullptr, true);
  ExpectResult(optional, InstallerStatus::kWarning, "AlreadyInstalled>");
  // No action may come with this warning: the file is not planned, so there is nothing to act on.
  EXPECT_EQ(optional.action.kind, InstallerStatus::kActionNone);
  EXPECT_EQ(Entry("mine", 1).state, State::ExistingFile);
  EXPECT_EQ(Entry("mine", 1).name, "mine");

  // Another user must be able to search this folder. Otherwise the checks below could not reach
  // the file at all and would fail for a reason other than its read-only mode.
  ASSERT_EQ(::chmod(temp.c_str(), 0755), 0);
  const std::string readOnly = temp.WriteFile("ro", "keep");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  manager.Reset();
  // The checks return a bit mask, one bit each: 0 the refused add, 1 the untouched entry, 2 the
  // optional add, 3 the refused delete, 4 the entry after it. A result of 5, for example, means
  // that bits 0 and 2 failed. The mask is at most 31, so it cannot be mistaken for the -1 that
  // says the user could not be changed.
  const int failures = Corvanta::Test::RunAsNobody([&] {
    int failed = 0;
    const InstallerStatus added = manager.AddFile(1, readOnly.c_str(), nullptr, replace, false);
    failed |= (added.level != InstallerStatus::kError || added.message != "<File" + readOnly + "IsReadOnly>") << 0;
    // The entry is held by reference, so the check for bit 4 sees its state after the deletion was
    // tried, not a copy from before.
    const ConflictManager::PassEntry& entry = manager.FindOrCreateObject(1, PathToWindows(readOnly)).second.passes[1];
    failed |= (entry.state != State::ExistingFile || entry.name != "ro") << 1;
    failed |= (AddFile(1, "ro", replace, nullptr, true).level != InstallerStatus::kWarning) << 2;
    const InstallerStatus deleted = manager.DeleteFile(1, readOnly.c_str());
    failed |= (deleted.message != "<File" + readOnly + "IsReadOnly> (ConflictManager::DeleteFile)") << 3;
    failed |= (entry.state != State::ExistingFile) << 4;
    return failed;
  });
  if (failures == -1) GTEST_SKIP() << "cannot run as nobody";
  EXPECT_EQ(failures, 0) << "bit mask of the failed checks";
}

// What a folder registered in pass 1 makes of each state, with the strategy for its contents.
TEST_F(RegistrationTest, AddFolderStateTransitions) {
  // The strategy decides about the contents as well as the folder: replace marks "t/in" as
  // deleted, while warn and overlay leave it an existing file. An existing folder keeps the name
  // "t" under each strategy, since it is reused in place; only a folder the pass makes is called
  // "t.temp".
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const ConflictResolution* resolution;
    State state;
    const char* diskName;
    int32_t level;
    std::string message;
    State inside;  // the state of "t/in" afterwards (Absent when there is none)
  } cases[] = {
      {"absent", [] {}, &alreadyInstalled, State::NewFolder, "t.temp", InstallerStatus::kSuccess, "", State::Absent},
      {"deleted file", [&] { temp.WriteFile("t", "x"), (void)DeleteFile(1, "t"); }, &replace, State::FolderOverFile,
       "t.temp", InstallerStatus::kSuccess, "", State::Absent},
      {"deleted folder: the deletion is withdrawn, its contents stay deleted",
       [&] { temp.MakeFolder("t"), temp.WriteFile("t/in", "x"), (void)DeleteFolder(1, "t"); }, &overlay,
       State::ExistingFolder, "t", InstallerStatus::kSuccess, "", State::DeletedFile},
      {"existing file", [&] { temp.WriteFile("t", "x"); }, &replace, State::ExistingFile, "t", InstallerStatus::kError,
       "<CouldntCreateFolder" + Shown("t") + "> <FiletAlreadyExists> (ConflictManager::CreateFoldersForPath)",
       State::Absent},
      {"file made in the pass", [&] { (void)AddFile(1, "t", replace); }, &replace, State::NewFile, "t.temp",
       InstallerStatus::kError, "(ConflictManager::CreateFoldersForPath/overlapping)", State::Absent},
      {"existing folder, warn", [&] { temp.MakeFolder("t"), temp.WriteFile("t/in", "x"); }, &warn,
       State::ExistingFolder, "t", InstallerStatus::kWarning, "<Folder" + Shown("t") + "AlreadyExists>",
       State::ExistingFile},
      {"existing folder, replace", [&] { temp.MakeFolder("t"), temp.WriteFile("t/in", "x"); }, &replace,
       State::ExistingFolder, "t", InstallerStatus::kWarning,
       "<Folder" + Shown("t") + "AlreadyExists> <FolderContentsWillBeErased>", State::DeletedFile},
      {"existing empty folder, replace", [&] { temp.MakeFolder("t"); }, &replace, State::ExistingFolder, "t",
       InstallerStatus::kWarning, "<Folder" + Shown("t") + "AlreadyExists>", State::Absent},
      {"existing folder, overlay", [&] { temp.MakeFolder("t"), temp.WriteFile("t/in", "x"); }, &overlay,
       State::ExistingFolder, "t", InstallerStatus::kSuccess, "", State::ExistingFile},
      {"existing folder, already installed", [&] { temp.MakeFolder("t"); }, &alreadyInstalled, State::ExistingFolder,
       "t", InstallerStatus::kError, "AlreadyInstalled>", State::Absent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    ASSERT_TRUE(Corvanta::Test::TempDir::RemoveTree(temp.Join("t")) || !Corvanta::Test::TempDir::Exists(temp.Join("t")));
    c.arrange();
    const InstallerStatus status = AddFolder(1, "t", *c.resolution);
    ExpectResult(status, c.level, c.message);
    // A refused folder must offer no action, whatever the reason for the refusal.
    if (c.level == InstallerStatus::kError) {
      EXPECT_EQ(status.action.kind, InstallerStatus::kActionNone);
    }
    EXPECT_EQ(Entry("t", 1).state, c.state);
    EXPECT_EQ(Entry("t", 1).name, c.diskName);
    // Asking for an entry below "t" is fine even when "t" is a file or is not there; the answer is
    // then Absent.
    EXPECT_EQ(Entry("t/in", 1).state, c.inside);
  }
}

// A registered folder brings its missing ancestors; a recursive rule stays with the folder itself.
TEST_F(RegistrationTest, AncestorsTheirRulesAndGrantEveryone) {
  // One rule of each kind: the recursive one must stay on the last folder of its path, the plain
  // one must also reach the new ancestor. Rules are compared by address.
  UninstallInfo recursive, plain;
  recursive.type = UninstallInfo::recursive;
  plain.type = UninstallInfo::skip;
  // This path asks for no grant and the next one asks for it. The order matters, because both go
  // through the temporary folder and the later one decides its flag.
  ASSERT_EQ(AddFolder(1, "r1/r2/r3", replace, &recursive, false, false).level, InstallerStatus::kSuccess);
  ASSERT_EQ(AddFolder(1, "p1/p2", replace, &plain, false, true).level, InstallerStatus::kSuccess);
  for (const char* folder : {"r1", "r1/r2", "r1/r2/r3", "p1", "p1/p2"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(Entry(folder, 1).state, State::NewFolder);
    EXPECT_FALSE(Record(folder).optional);
  }
  // The ancestors are made by the pass but fall back to the normal rule, so that a recursive rule
  // meant for r3 does not cover all of r1.
  EXPECT_EQ(Entry("r1", 1).uninstall, &UninstallInfo::kNormal);
  EXPECT_EQ(Entry("r1/r2", 1).uninstall, &UninstallInfo::kNormal);
  EXPECT_EQ(Entry("r1/r2/r3", 1).uninstall, &recursive);
  EXPECT_EQ(Entry("p1", 1).uninstall, &plain);
  EXPECT_EQ(Entry("p1/p2", 1).uninstall, &plain);
  EXPECT_EQ(Entry("", 1).state, State::ExistingFolder) << "existing folders are passed through";
  // Each folder the pass makes contributes its temporary name, so all three parts carry the
  // suffix, while the existing folder above them keeps its own name.
  EXPECT_EQ(manager.GetPathAtPass(1, temp.Join("r1/r2/r3").c_str()), Key("r1.temp\\r2.temp\\r3.temp"));

  // The last registration decides for the common ancestors.
  EXPECT_FALSE(Record("r1/r2/r3").grantEveryone);
  // r1 lies only on the first path and keeps false. The temporary folder lies on all three: false
  // from r1/r2/r3, then true from p1/p2, then false again from p1/p3 below.
  EXPECT_FALSE(Record("r1").grantEveryone);
  EXPECT_TRUE(Record("p1/p2").grantEveryone);
  EXPECT_TRUE(Record("").grantEveryone);
  ASSERT_EQ(AddFolder(1, "p1/p3", replace, nullptr, true, false).level, InstallerStatus::kSuccess);
  EXPECT_FALSE(Record("").grantEveryone);
  EXPECT_FALSE(Record("p1").optional) << "an optional registration never sets the flag back";
}

// Deleting what is already marked as deleted succeeds and deleting what is missing only warns, but
// an object of the other kind, or one made in the same pass, is an error. In the refused cases the
// entry keeps its state, so a new file stays NewFile.
TEST_F(RegistrationTest, DeletionStateTransitions) {
  struct Case {
    const char* name;
    bool folder;  // DeleteFolder, else DeleteFile
    std::function<void()> arrange;
    State state;
    int32_t level;
    std::string message;
  } cases[] = {
      {"file", false, [&] { temp.WriteFile("t", "x"); }, State::DeletedFile, InstallerStatus::kSuccess, ""},
      {"file twice", false, [&] { temp.WriteFile("t", "x"), (void)DeleteFile(1, "t"); }, State::DeletedFile,
       InstallerStatus::kSuccess, ""},
      {"missing file", false, [] {}, State::Absent, InstallerStatus::kWarning,
       "<RequiredFile" + Shown("t") + "Missing> (ConflictManager::DeleteFile/missing)"},
      {"file made in the pass", false, [&] { (void)AddFile(1, "t", replace); }, State::NewFile, InstallerStatus::kError,
       "File \"" + Shown("t") + "\" is being created and deleted in the same pass."},
      {"file that is a folder", false, [&] { temp.MakeFolder("t"); }, State::ExistingFolder, InstallerStatus::kError,
       "(ConflictManager::DeleteFile/folder)"},
      {"folder", true, [&] { temp.MakeFolder("t"); }, State::DeletedFolder, InstallerStatus::kSuccess, ""},
      {"missing folder", true, [] {}, State::Absent, InstallerStatus::kWarning,
       "(ConflictManager::DeleteFolder/missing)"},
      {"folder that is a file", true, [&] { temp.WriteFile("t", "x"); }, State::ExistingFile, InstallerStatus::kError,
       "<ErrorDeletingFolder" + Shown("t") + "> <FiletAlreadyExists> (ConflictManager::DeleteFolder/file)"},
      {"folder made in the pass", true, [&] { (void)AddFolder(1, "t", replace); }, State::NewFolder,
       InstallerStatus::kError, "Folder \"" + Shown("t") + "\" is being created and deleted in the same pass."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    ASSERT_TRUE(Corvanta::Test::TempDir::RemoveTree(temp.Join("t")) || !Corvanta::Test::TempDir::Exists(temp.Join("t")));
    c.arrange();
    // Both kinds of deletion share one table because they report alike; the flag only selects the
    // call.
    ExpectResult(c.folder ? DeleteFolder(1, "t") : DeleteFile(1, "t"), c.level, c.message);
    EXPECT_EQ(Entry("t", 1).state, c.state);
  }
}

// Pass 0 stands for what was there before the first pass, so no operation may be registered in it.
// A relative path is refused even in a valid pass.
TEST_F(RegistrationTest, RefusedOutsideAPassAndForRelativePaths) {
  const std::string path = temp.Join("x");
  // All four calls run while the list is built, before the first check. The name in each pair is
  // the operation the message has to end with.
  for (auto [operation, status] : {
           std::pair{"AddFile", manager.AddFile(0, path.c_str(), nullptr, replace, false)},
           std::pair{"AddFolder", manager.AddFolder(0, path.c_str(), nullptr, replace, false, true)},
           std::pair{"DeleteFile", manager.DeleteFile(0, path.c_str())},
           std::pair{"DeleteFolder", manager.DeleteFolder(0, path.c_str())},
       }) {
    SCOPED_TRACE(operation);
    ExpectResult(status, InstallerStatus::kError,
                 std::string("File operations must be wrapped inside a <pass> block. (ConflictManager::") + operation +
                     ")");
  }
  for (const InstallerStatus& status :
       {manager.AddFile(1, "relative/x", nullptr, replace, false), manager.DeleteFolder(1, "relative"),
        manager.AddFolder(1, "relative", nullptr, replace, false, true)})
    ExpectResult(status, InstallerStatus::kError, "(IsAbsolutePath/path is not absolute)");
  // The refusal comes before a record is made: four attempts in pass 0 leave no trace of the path.
  EXPECT_FALSE(Recorded("x"));
}

// Replacing a folder marks what lies in it as deleted. A link is one object: the folder it
// leads to lies outside the tree and none of it is recorded, let alone marked.
TEST_F(RegistrationTest, ReplaceOverATreeWithALinkAndAReadOnlyFile) {
  // The folder "outside" lies beside "g", not in it, and is reached only through the two links
  // made below.
  temp.MakeFolder("outside");
  temp.WriteFile("outside/keep", "user");
  temp.MakeFolder("g/sub/deep");
  temp.WriteFile("g/a", "1");
  temp.WriteFile("g/sub/b", "2");
  ASSERT_EQ(::chmod(temp.WriteFile("g/ro", "3").c_str(), 0444), 0);
  ASSERT_EQ(::symlink(temp.Join("outside").c_str(), temp.Join("g/link").c_str()), 0);
  ASSERT_EQ(::symlink(temp.Join("outside/keep").c_str(), temp.Join("g/filelink").c_str()), 0);

  ExpectResult(AddFolder(1, "g", replace), InstallerStatus::kWarning,
               "<Folder" + Shown("g") + "AlreadyExists> <FolderContentsWillBeErased>");
  // A link to a file counts as a file and a link to a folder as a folder, so each link is marked
  // by itself. The read-only file is marked like its neighbours.
  for (const char* file : {"g/a", "g/ro", "g/sub/b", "g/filelink"}) EXPECT_EQ(Entry(file, 1).state, State::DeletedFile) << file;
  for (const char* folder : {"g/sub", "g/sub/deep", "g/link"})
    EXPECT_EQ(Entry(folder, 1).state, State::DeletedFolder) << folder;
  EXPECT_TRUE(manager.IsLink(Key("g/link")));
  for (auto& [key, object] : manager.GetObjects()) {
    // rfind with position 0 looks only at the start of the key, so this is a prefix test. The
    // added backslash lets the link's own key pass and catches only keys below it.
    EXPECT_NE(key.rfind(Key("g/link") + "\\", 0), 0u) << key << " lies behind the link";
    EXPECT_NE(key.rfind(Key("outside"), 0), 0u) << key;
  }

  // A folder deleted outright goes the same way; asking whether it is empty lists nothing new.
  manager.Reset();
  ASSERT_EQ(DeleteFolder(1, "g").level, InstallerStatus::kSuccess);
  // Starts as false so that the check below proves the call has set it.
  bool empty = false;
  ASSERT_EQ(manager.IsFolderEmptyAtPass(1, temp.Join("g").c_str(), &empty).level, InstallerStatus::kSuccess);
  EXPECT_TRUE(empty);
  EXPECT_EQ(Entry("g/link", 1).state, State::DeletedFolder);
  EXPECT_FALSE(Recorded("g/link/keep"));
}

TEST_F(RegistrationTest, ScansEndFifteenFoldersDown) {
  // The limit is tested from both sides. Folder names come from the case names, so the trees lie
  // side by side and need no removal between cases.
  struct Case {
    const char* name;
    int levels;  // folders below the deleted one
    int32_t level;
  } cases[] = {{"14 levels", 14, InstallerStatus::kSuccess}, {"15 levels", 15, InstallerStatus::kError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    std::string relative = c.name;
    // 15 levels give "15 levels/0/1/.../14". The error must name this deepest folder, not the one
    // whose deletion was asked for.
    for (int i = 0; i < c.levels; ++i) relative += "/" + std::to_string(i);
    temp.MakeFolder(relative);
    const InstallerStatus status = DeleteFolder(1, c.name);
    ExpectResult(status, c.level,
                 c.level == InstallerStatus::kError
                     ? "<ErrorDeletingFolder" + Shown(relative) + "> <ContactTechSupport> " +
                           "(ConflictManager::FindObjectsRecursive/too deep)"
                     : "");
    if (c.level == InstallerStatus::kSuccess) {
      EXPECT_EQ(Entry(relative, 1).state, State::DeletedFolder);
    }
  }
}

// The length of a path at the pass counts the temporary names of the object and of the folders
// the pass makes: 1023 bytes are accepted, 1024 refused.
TEST_F(RegistrationTest, PathLengthWithTemporaryNames) {
  // Existing folders below the test folder so that the key of relative + name has total bytes.
  auto longPath = [&](size_t total, const char* newFolder) {
    std::string relative;
    // The bytes still to come besides the final name: its separator and, if the pass makes a
    // folder, that name with its own separator. For "n" this is 1 + 1 + 1 = 3.
    const size_t tail = 1 + std::string(newFolder).size() + (*newFolder ? 1 : 0);  // "\<new>" "\"
    // Adds 200-byte folders while more than 40 bytes would remain for the final name. From a
    // 20-byte key with total 1018 and no new folder, the key grows by 201 a round to 221, 422, 623
    // and 824, then the loop ends and the name gets 1018 - 825 = 193 bytes. The name is at most
    // 241 bytes, or 246 with ".temp", which fits the usual limit of 255 for one name.
    while (Key(relative).size() + tail + 200 + 1 + 40 < total) {
      relative += (relative.empty() ? "" : "/") + std::string(200, 'd');
      temp.MakeFolder(relative);
    }
    // This folder is added to the path but not made on disk, so the registration has to plan it
    // and give it a temporary name too.
    if (*newFolder) relative += std::string(relative.empty() ? "" : "/") + newFolder;
    // The extra byte is the separator before the final name.
    const size_t used = Key(relative).size() + 1;
    return relative + "/" + std::string(total - used, 'f');
  };
  // Each ".temp" adds 5 bytes. A file in existing folders may have 1018 bytes, as 1018 + 5 = 1023;
  // with one new folder on the way the limit is 1013, as 1013 + 5 + 5 = 1023. One byte more in
  // either case gives 1024.
  struct Case {
    const char* name;
    size_t finalLength;
    const char* newFolder;  // a folder the pass makes on the way, "" for none
    bool accepted;
  } cases[] = {
      {"1018 bytes", 1018, "", true},
      {"1019 bytes", 1019, "", false},
      {"1013 bytes in a new folder", 1013, "n", true},
      {"1014 bytes in a new folder", 1014, "n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    const std::string relative = longPath(c.finalLength, c.newFolder);
    // Confirms the helper's arithmetic first; a path one byte off would test the wrong side of the
    // limit.
    ASSERT_EQ(Key(relative).size(), c.finalLength);
    const InstallerStatus status = AddFile(1, relative, replace);
    if (c.accepted) {
      ExpectResult(status, InstallerStatus::kSuccess, "");
      EXPECT_EQ(manager.GetPathAtPass(1, temp.Join(relative).c_str()).size(), 1023u);
      EXPECT_EQ(Entry(relative, 1).state, State::NewFile);
    } else {
      ExpectResult(status, InstallerStatus::kError, "<PathTooLong>");
      EXPECT_EQ(Entry(relative, 1).state, State::Absent);
      // After the refusal the entry is back to its plain name without the suffix. The expected
      // length is what follows the last separator of the key.
      EXPECT_EQ(Entry(relative, 1).name, std::string(c.finalLength - Key(relative).rfind('\\') - 1, 'f'));
    }
  }
}

// The record folds letter case; a folder that holds two names differing only in case cannot be
// written or deleted through it without picking one at random.
TEST_F(RegistrationTest, NamesThatDifferOnlyInCaseAreAConflict) {
  // The test needs a file system that tells letter case apart; otherwise the second write would
  // hit the first file.
  temp.MakeFolder("c");
  temp.WriteFile("c/Readme", "1");
  temp.WriteFile("c/README", "2");
  temp.WriteFile("c/single", "3");
  const std::string conflict = "holds more than one object named";
  // No file is spelled "readme" on disk. The name still matches both twins once case is folded, so
  // there is no telling which one would be replaced.
  ExpectResult(AddFile(1, "c/readme", replace), InstallerStatus::kError, conflict);
  ExpectResult(DeleteFile(1, "c/README"), InstallerStatus::kError, conflict);
  // Replacing or deleting the whole folder has to mark its contents, and so meets the same two
  // names.
  ExpectResult(AddFolder(1, "c", replace), InstallerStatus::kError, conflict);
  ExpectResult(DeleteFolder(1, "c"), InstallerStatus::kError, conflict);
  EXPECT_EQ(Entry("c/readme", 1).state, State::Absent) << "nothing planned for either twin";
  // The conflict belongs to the name, not to the folder: other names beside the twins can still be
  // registered.
  ExpectResult(AddFile(1, "c/single", replace), InstallerStatus::kSuccess, "");
  ExpectResult(AddFile(1, "c/new", replace), InstallerStatus::kSuccess, "");
}

// An optional folder refused half-way through its contents unmarks what it had marked.
TEST_F(RegistrationTest, RefusedFolderUnmarksItsContents) {
  temp.MakeFolder("f");
  temp.WriteFile("f/a", "user");
  // The new file is what makes the next call fail: replacing "f" would have to delete it in the
  // pass that creates it.
  ASSERT_EQ(AddFile(1, "f/b", replace).level, InstallerStatus::kSuccess);
  ExpectResult(AddFolder(1, "f", replace, nullptr, true), InstallerStatus::kWarning,
               "File \"" + Shown("f/b") + "\" is being created and deleted in the same pass.");
  EXPECT_EQ(Entry("f/a", 1).state, State::ExistingFile);
  EXPECT_EQ(Entry("f/b", 1).state, State::NewFile);
}

// Emptiness is judged by the plan at the given pass, not by the disk, where all these files remain
// throughout. Each check is preceded by the opposite value in empty, so a call that left it unset
// would be noticed.
TEST_F(RegistrationTest, FolderEmptyAtAPass) {
  temp.MakeFolder("e/sub");
  temp.WriteFile("e/x", "1");
  temp.WriteFile("e/sub/y", "2");
  bool empty = true;
  ASSERT_EQ(manager.IsFolderEmptyAtPass(1, temp.Join("e").c_str(), &empty).level, InstallerStatus::kSuccess);
  EXPECT_FALSE(empty);
  ASSERT_EQ(DeleteFile(1, "e/x").level, InstallerStatus::kSuccess);
  // Takes "e/sub/y" with it, so no separate deletion of that file is needed before "e" counts as
  // empty.
  ASSERT_EQ(DeleteFolder(1, "e/sub").level, InstallerStatus::kSuccess);
  // The trailing slash is deliberate: both spellings of the folder have to give the same answer.
  ASSERT_EQ(manager.IsFolderEmptyAtPass(1, (temp.Join("e") + "/").c_str(), &empty).level, InstallerStatus::kSuccess);
  EXPECT_TRUE(empty) << "only deleted objects are left";

  // "n" does not exist on disk. Registering the file plans the folder too, and pass 2 must see
  // what pass 1 left in it.
  ASSERT_EQ(AddFile(1, "n/f", replace).level, InstallerStatus::kSuccess);
  ASSERT_EQ(manager.IsFolderEmptyAtPass(2, temp.Join("n").c_str(), &empty).level, InstallerStatus::kSuccess);
  EXPECT_FALSE(empty) << "a file made in an earlier pass";
}

// A folder of the install that is a symbolic link to a folder outside the install folder: nothing
// is registered through it, neither a file written nor one deleted, and the error names the link.
// A link that stays inside, or one outside the install folder, is a path like any other.
TEST_F(RegistrationTest, NothingIsRegisteredThroughALinkFromTheInstallToOutside) {
  temp.MakeFolder("install/inner");
  temp.MakeFolder("outside");
  temp.MakeFolder("real desktop");
  temp.WriteFile("outside/mine.txt", "the user's");
  // The refused link: it lies in the install and leads out of it.
  ASSERT_EQ(symlink(temp.Join("outside").c_str(), temp.Join("install/Data").c_str()), 0);
  // A relative target is resolved from the folder that holds the link, so this one leads to
  // install/inner and stays inside.
  ASSERT_EQ(symlink("inner", temp.Join("install/Alias").c_str()), 0);
  ASSERT_EQ(symlink("real desktop", temp.Join("desktop").c_str()), 0);
  // The rule applies only below this folder, given as a key with a trailing backslash. The setting
  // lives outside the manager and Reset is not relied on to clear it, so the checks from here on
  // use EXPECT: a failed ASSERT would return before the clearing at the end.
  GetInstallerState().installFolder = Key("install") + "\\";
  // The registrations are stored as functions so that each runs after the reset in the loop.
  // Deleting the link itself is allowed, even when written with a trailing slash, since that
  // removes the link and touches nothing behind it.
  struct Case {
    const char* name;
    std::function<InstallerStatus()> registration;
    bool refused;
  } cases[] = {
      {"a file written through it", [&] { return AddFile(1, "install/Data/mine.txt", ConflictResolution::kReplace); }, true},
      {"a folder made through it", [&] { return AddFolder(1, "install/Data/Maps", ConflictResolution::kReplace); }, true},
      {"a file deleted through it", [&] { return DeleteFile(1, "install/Data/mine.txt"); }, true},
      {"the link itself deleted", [&] { return DeleteFolder(1, "install/Data/"); }, false},
      {"a file written through a link inside", [&] { return AddFile(1, "install/Alias/x.txt", ConflictResolution::kReplace); }, false},
      {"a file written through a link outside the install", [&] { return AddFile(1, "desktop/Play", ConflictResolution::kReplace); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    const InstallerStatus result = c.registration();
    // A warning does not count as a refusal; only the error level and above do.
    EXPECT_EQ(result.level >= InstallerStatus::kError, c.refused) << result.message;
    if (c.refused) {
      EXPECT_NE(result.message.find("\"" + Shown("install/Data") + "\" of the install is a symbolic link to \"" +
                                    Shown("outside") + "\""),
                std::string::npos)
          << result.message;
      // The file behind the link is still seen as existing, neither replaced nor deleted,
      // whichever of the three operations was refused.
      EXPECT_EQ(Entry("install/Data/mine.txt", 1).state, State::ExistingFile);
    }
  }
  GetInstallerState().installFolder.clear();
}

// What an unfinished earlier run of the install placed is the install's own: registered again, it
// is replaced without the operation's strategy asking, and a folder that run made is one this run
// makes again, with the rule of the first registration that reaches it. The user's own objects
// beside them are judged as ever.
TEST_F(RegistrationTest, WhatAnUnfinishedRunPlacedIsTheInstallsOwn) {
  temp.MakeFolder("install/Made");
  temp.MakeFolder("install/Yours");
  for (const char* file : {"install/placed.txt", "install/Made/inside.txt", "install/user.txt"})
    temp.WriteFile(file, "bytes");
  // Has to come before the registrations, which judge an object by whether it was adopted.
  // user.txt and Yours are left out on purpose and serve as the user's own.
  manager.AdoptObjects({temp.Join("install/placed.txt"), temp.Join("install/Made"), temp.Join("install/Made/inside.txt")});
  // Hides the fixture's member of the same name. A default-constructed resolution asks before
  // replacing, as the warnings for the two user objects below show.
  const ConflictResolution warn;
  ExpectResult(AddFile(1, "install/placed.txt", warn), InstallerStatus::kSuccess, "");
  // Reaches install/Made before the folder is registered itself, and so gives it the defer rule.
  // The AddFolder that follows brings no rule and must not reset it to normal.
  ExpectResult(AddFile(1, "install/Made/inside.txt", warn, &UninstallInfo::kDefer), InstallerStatus::kSuccess, "");
  ExpectResult(AddFolder(1, "install/Made", warn), InstallerStatus::kSuccess, "");
  EXPECT_EQ(AddFile(1, "install/user.txt", warn).level, InstallerStatus::kWarning);
  EXPECT_EQ(AddFolder(1, "install/Yours", warn).level, InstallerStatus::kWarning);

  ConflictManager::PathRuleMap installedFiles, replacedFiles, installedFolders, replacedFolders;
  ConflictManager::PathSet deletedFiles, deletedFolders;
  manager.CollectResults(installedFiles, replacedFiles, deletedFiles, installedFolders, replacedFolders, deletedFolders);
  // The two adopted files and user.txt, whose replacement was planned in spite of the warning.
  // Yours appears in no folder result, because an existing folder is only passed through.
  EXPECT_EQ(replacedFiles.size(), 3u);
  // An ASSERT, because the next checks dereference begin(), which is not valid on an empty map.
  ASSERT_EQ(replacedFolders.size(), 1u);
  EXPECT_EQ(replacedFolders.begin()->first, Key("install/Made"));
  EXPECT_EQ(replacedFolders.begin()->second, &UninstallInfo::kDefer);  // the file's, which reached it first
  EXPECT_TRUE(installedFolders.empty());
  EXPECT_TRUE(manager.IsAdopted(Key("install/Made")));
  // Reset forgets the adopted paths as well as the records, so they would have to be given again
  // before another round.
  manager.Reset();
  EXPECT_FALSE(manager.IsAdopted(Key("install/Made")));
}

}  // namespace
}  // namespace Corvanta::Installer
