// Shortcuts as symbolic links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <set>
#include <string>

#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/TempDir.h"
#include "Support/TestHelpers.h"

namespace Corvanta::Installer {
namespace {

class Shortcut : public Test::TempDirTest {
 protected:
  // The message texts are fixed here so the tests can compare complete sentences, and each test
  // starts with a target file to point at.
  void SetUp() override {
    InstallerLocalization.Set("CreatedShortcut%s", "Created the shortcut %s.");
    InstallerLocalization.Set("CouldntCreateShortcut%s", "Could not create a shortcut to %s.");
    InstallerLocalization.Set("Folder%sAlreadyExists", "The folder %s exists already.");
    target = temp.WriteFile("Game", "the game");
  }
  void TearDown() override { InstallerLocalization.ResetToDefaults(); }

  // Follows every link in the path, including those above the temporary folder, so two spellings
  // of one file compare equal. A path that leads nowhere gives "".
  static std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? resolved : "";
  }
  // Gives the text stored in the link itself, without following it. readlink adds no terminating
  // null, so the string is built from the returned length; a path that is no link gives "".
  static std::string LinkText(const std::string& path) {
    char text[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), text, sizeof text);
    return length > 0 ? std::string(text, size_t(length)) : "";
  }
  // The names in the test's folder, compared as a whole to catch any temporary link left behind.
  std::set<std::string> Entries() const { return TestHelpers::EntriesOf(temp.Path()); }

  std::string target;
};

TEST_F(Shortcut, ReplacesAFileWithALinkThatResolvesToTheTarget) {
  std::string shortcut = temp.WriteFile("Shortcut", "the empty file the install made for it");
  // Both paths go in with backslashes, while the message and the link text below are expected in
  // the system's own form.
  InstallerStatus status = InstallerCreateShortcut(PathToWindows(target).c_str(), PathToWindows(shortcut).c_str(), "tip");
  EXPECT_EQ(status.level, InstallerStatus::kMessage);
  EXPECT_EQ(status.message, "Created the shortcut " + shortcut + ".");
  EXPECT_EQ(status.action.kind, InstallerStatus::kActionNone);
  EXPECT_EQ(LinkText(shortcut), target);
  EXPECT_EQ(Resolved(shortcut), Resolved(target));
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(shortcut), "the game");
  EXPECT_EQ(Entries(), (std::set<std::string>{"Game", "Shortcut"})) << "a temporary link stayed";
}

// An old link to a folder is the awkward case: if it were followed, the new link would end up
// inside that folder instead of replacing the old one.
TEST_F(Shortcut, ReplacesAnOldLinkEvenToAFolderAndMakesRelativeTargetsAbsolute) {
  std::string folder = temp.MakeFolder("Folder");
  std::string shortcut = temp.Join("Shortcut");
  ASSERT_EQ(::symlink(folder.c_str(), shortcut.c_str()), 0);
  char cwd[PATH_MAX];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  // The relative target "Game" is looked up from the current folder. That folder belongs to the
  // whole process, so it is restored before any result is checked.
  ASSERT_EQ(::chdir(temp.c_str()), 0);
  InstallerStatus status = InstallerCreateShortcut("Game", shortcut.c_str());
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(status.level, InstallerStatus::kMessage);
  // Link and target share a folder here, so a link holding just "Game" would resolve correctly
  // too. Only the leading slash shows that the target was made absolute.
  EXPECT_EQ(LinkText(shortcut)[0], '/');
  EXPECT_EQ(Resolved(shortcut), Resolved(target));
  EXPECT_TRUE(Corvanta::Test::TempDir::Exists(folder)) << "the old link's folder stays";
}

TEST_F(Shortcut, AFolderInTheWayStaysAndIsReported) {
  std::string folder = temp.MakeFolder("Folder");
  temp.WriteFile("Folder/inside", "x");
  InstallerStatus status = InstallerCreateShortcut(target.c_str(), folder.c_str());
  EXPECT_EQ(status.level, InstallerStatus::kWarning);
  // The target appears by its last name only, the folder in the way by its full path, and the two
  // texts are joined with a space.
  EXPECT_EQ(status.message, "Could not create a shortcut to Game. The folder " + folder + " exists already.");
  EXPECT_EQ(status.action.kind, InstallerStatus::kActionNone);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(folder + "/inside"), "x");
  EXPECT_EQ(Entries(), (std::set<std::string>{"Folder", "Game"})) << "nothing new beside it";
}

TEST_F(Shortcut, ALinkThatCannotBeMadeIsAWarningAndLeavesTheOldFile) {
  // The parent folder does not exist. It is not created either, as the last check on the entries
  // shows.
  InstallerStatus status = InstallerCreateShortcut(target.c_str(), temp.Join("Missing/Shortcut").c_str());
  EXPECT_EQ(status.level, InstallerStatus::kWarning);
  EXPECT_EQ(status.message, "Could not create a shortcut to Game. (InstallerCreateShortcut)");

  // A target no link can hold: the old shortcut must survive the failed attempt.
  std::string old = temp.WriteFile("Old", "old shortcut");
  // At 5001 characters the target is longer than the system allows for a path, so making the link
  // fails. The old file may therefore only go once the new link exists.
  status = InstallerCreateShortcut(("/" + std::string(5000, 'x')).c_str(), old.c_str());
  EXPECT_EQ(status.level, InstallerStatus::kWarning);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(old), "old shortcut");
  EXPECT_EQ(Entries(), (std::set<std::string>{"Game", "Old"}));
}

}  // namespace
}  // namespace Corvanta::Installer
