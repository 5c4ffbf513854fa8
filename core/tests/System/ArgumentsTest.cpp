/*
 * Checks how a program's argument list is built and how a launcher passes arguments to a program
 * through a saved file. SaveArguments writes a property list keyed by bundle path into a file
 * named after the saving process, and loading needs that process ID and the bundle path. The
 * fixture points TMPDIR at a scratch folder before it works out the file's path, so saving and
 * loading meet there. The cases then cover replacement, failure, ownership, linked paths and
 * unreadable content.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/System.h"
#include "Corvanta/Test/SystemTesting.h"
#include "System/SystemInternal.h"
#include "System/SystemTestSupport.h"

namespace Corvanta::System {
namespace {
using SystemTest::EnvGuard;
using SystemTest::ScratchFolder;

// Copies the arguments out, first checking that each pointer lies inside the list's current text.
// A pointer made before the text array moved would fail here.
std::vector<std::string> Listed(const ArgumentList& list) {
  std::vector<std::string> out;
  for (char* p : list.pointers) {
    EXPECT_GE(p, list.text.data());
    EXPECT_LT(p, list.text.data() + list.text.size());
    out.emplace_back(p);
  }
  return out;
}

TEST(ArgumentList, SkipsSerialNumbersAndEmptyArgumentsThenAddsSavedOnes) {
  ArgumentList list;
  // Old content is put in first to show that building replaces the list instead of adding to it.
  list.text = {'o', 'l', 'd', '\0'};
  Internal::BuildArgumentList({"/opt/Foo.app/Contents/MacOS/Foo", "-psn_0_12345", "", "-x"}, nullptr, &list);
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"/opt/Foo.app/Contents/MacOS/Foo", "-x"}));
  // The path with its terminator, plus three bytes for "-x" with its own; the skipped arguments
  // take up no space.
  EXPECT_EQ(list.text.size(), std::string("/opt/Foo.app/Contents/MacOS/Foo").size() + 1 + 3);

  Internal::BuildArgumentList({"prog"}, "a\n\nb\n", &list);
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"prog", "a", "b"}));
  // Many arguments make the text array move while it grows; the pointers are made afterwards.
  std::string saved;
  for (int i = 0; i < 500; ++i) saved += "argument-" + std::to_string(i) + "\n";
  Internal::BuildArgumentList({"prog"}, saved.c_str(), &list);
  // 500 saved arguments follow "prog", so the last one, number 499, sits at index 500.
  ASSERT_EQ(list.pointers.size(), 501u);
  EXPECT_STREQ(list.pointers[500], "argument-499");
  Internal::BuildArgumentList({}, "\n\n\n", &list);
  EXPECT_TRUE(list.pointers.empty());
}

class SavedArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Internal::SavedArgumentsPath(uint32_t(getpid()), &file)); }
  // The setting outlives a single test, so it is put back here even when an assertion ends the
  // test early.
  void TearDown() override { Testing::SetOpenApplicationAvailable(true); }
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    std::string folder = file.substr(0, file.find_last_of('/'));
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  // Must stay declared before temporary, whose initialiser reads this folder's path. Both exist
  // before SetUp runs, so the file path is worked out under the scratch folder.
  ScratchFolder scratch;
  EnvGuard temporary{"TMPDIR", scratch.path().c_str()};
  std::string file;
};

TEST_F(SavedArgumentsTest, NameFollowsTheProcessSerialNumberFormat) {
  char expected[128];
  // The process ID is printed as eight upper-case hex digits after eight zeros: 4660 becomes
  // 0000000000001234.
  snprintf(expected, sizeof expected, "%s/corvanta-%u/com.corvanta.core.arguments-00000000%08X.plist",
           scratch.path().c_str(), unsigned(geteuid()), unsigned(getpid()));
  EXPECT_EQ(file, expected);
}

TEST_F(SavedArgumentsTest, RoundTripAndAtomicReplace) {
  // The line break must survive the trip, and "&", "<" and ">" must be escaped in the XML and
  // restored on loading.
  ASSERT_TRUE(SaveArguments({{"/opt/Foo.app", "-a\n-b c"}, {"/opt/Bar.app", "x & <y>"}}));
  EXPECT_EQ(Internal::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Foo.app"), "-a\n-b c");
  EXPECT_EQ(Internal::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Bar.app"), "x & <y>");
  EXPECT_EQ(Internal::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Baz.app"), "");
  EXPECT_NE(SystemTest::ReadFile(file).find("<dict>"), std::string::npos);  // XML form

  // A save replaces the whole file and does not merge, so the entry for Bar.app is gone
  // afterwards.
  ASSERT_TRUE(SaveArguments({{"/opt/Foo.app", "-new"}}));
  EXPECT_EQ(Internal::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Foo.app"), "-new");
  EXPECT_EQ(Internal::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Bar.app"), "");
  // Only the file itself: no temporary file stays behind.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{file.substr(file.find_last_of('/') + 1)});
}

TEST_F(SavedArgumentsTest, FailedReplaceKeepsTheOldFileAndLeavesNoPartialOne) {
  ASSERT_TRUE(SaveArguments({{"/opt/Foo.app", "-old"}}));
  std::string old = SystemTest::ReadFile(file);
  // Make the rename fail: the target becomes a folder that is not empty.
  ASSERT_EQ(unlink(file.c_str()), 0);
  ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
  // An empty folder might still give way; one with a file in it cannot be replaced by renaming a
  // file onto it.
  ASSERT_TRUE(SystemTest::WriteFile(file + "/keep", old));
  EXPECT_FALSE(SaveArguments({{"/opt/Foo.app", "-new"}}));
  EXPECT_EQ(SystemTest::ReadFile(file + "/keep"), old);
  // The single entry is the blocking folder itself, so nothing half-written lies beside it.
  EXPECT_EQ(FolderEntries().size(), 1u);
  EXPECT_EQ(Internal::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Foo.app"), "");
}

// Root saving for a program it starts as another user writes into that user's private folder and
// nowhere else: what is found at the folder's name is used only when it is that user's 0700 folder.
TEST_F(SavedArgumentsTest, ForAnotherUserOnlyIntoThatUsersPrivateFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "writing for another user needs root";
  const uid_t user = 4000000;  // needs no account
  const gid_t group = 4000001;
  std::string folder = scratch / ("corvanta-" + std::to_string(user));
  std::string elsewhere = scratch / "elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
  auto privateFolder = [&](uid_t owner, mode_t mode) {
    // The closure runs later, in the case loop, so owner and mode are copied, while folder
    // outlives it and can be referenced. The final chmod sets the exact mode, which mkdir alone
    // would leave to the umask.
    return [&folder, owner, group, mode] {
      return mkdir(folder.c_str(), 0700) == 0 && chown(folder.c_str(), owner, group) == 0 &&
             chmod(folder.c_str(), mode) == 0;
    };
  };
  struct Case {
    const char* name;
    std::function<bool()> prepare;
    bool saved;
  } cases[] = {
      {"missing", [] { return true; }, true},
      {"the user's private folder", privateFolder(user, 0700), true},
      {"a link to another folder", [&] { return symlink(elsewhere.c_str(), folder.c_str()) == 0; }, false},
      {"a folder of another owner", privateFolder(0, 0700), false},
      {"the user's folder open to others", privateFolder(user, 0755), false},
  };
  char name[64];
  std::snprintf(name, sizeof name, "/com.corvanta.core.arguments-00000000%08X.plist", unsigned(getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.prepare());
    EXPECT_EQ(SaveArgumentsForUser({{"/opt/Foo.app", "-for-the-user"}}, user, group), c.saved);
    // lstat looks at the file itself; the temporary file's owner, group and mode must all be
    // right, since the saver runs as root but the reader as the other user.
    struct stat info {};
    bool written = lstat((folder + name).c_str(), &info) == 0;
    EXPECT_EQ(written, c.saved);
    if (written) {
      EXPECT_EQ(info.st_uid, user);
      EXPECT_EQ(info.st_gid, group);
      EXPECT_EQ(info.st_mode & 07777, 0600u);
      EXPECT_NE(SystemTest::ReadFile(folder + name).find("-for-the-user"), std::string::npos);
      ASSERT_EQ(lstat(folder.c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, user);
      EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    // In the link case a write that followed the link would show up here.
    EXPECT_EQ(SystemTest::ReadFile(elsewhere + name), "");
    unlink((folder + name).c_str());
    // unlink removes a link without touching its target but fails on a real folder, which rmdir
    // then removes so the next case starts clean.
    if (unlink(folder.c_str()) != 0) rmdir(folder.c_str());
  }
}

TEST_F(SavedArgumentsTest, KeyAlsoMatchesTheResolvedBundlePath) {
  std::string real = scratch / "Real.app";
  std::string alias = scratch / "Alias.app";
  ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
  ASSERT_EQ(symlink(real.c_str(), alias.c_str()), 0);
  // Saved under the real path but asked for through the link, so the lookup has to resolve the
  // link to find the entry.
  ASSERT_TRUE(SaveArguments({{real, "-resolved"}}));
  EXPECT_EQ(Internal::LoadSavedArgumentsOf(uint32_t(getpid()), alias), "-resolved");
}

TEST_F(SavedArgumentsTest, UnreadableContentGivesNothing) {
  // Three ways to fail: no content, text that is not a property list, and a valid list whose root
  // is an array instead of a dictionary.
  for (const char* content : {"", "not a property list", "<?xml version=\"1.0\"?><plist><array/></plist>"}) {
    ASSERT_TRUE(SystemTest::WriteFile(file, content));
    EXPECT_EQ(Internal::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Foo.app"), "") << content;
  }
}

TEST_F(SavedArgumentsTest, ReadOnlyWithoutTheLaunchRoute) {
  // Saved by our own launcher for this program's bundle.
  std::string launcherFile, bundle;
  // LoadSavedArguments looks for the file of the parent process, so the test writes that file
  // itself in the parent's place.
  ASSERT_TRUE(Internal::SavedArgumentsPath(uint32_t(getppid()), &launcherFile));
  ASSERT_TRUE(Internal::MainBundlePath(&bundle));
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>" + bundle +
                    "</key><string>-saved\n-two</string></dict></plist>\n";
  ASSERT_TRUE(SystemTest::WriteFile(launcherFile, xml));
  EXPECT_EQ(LoadSavedArguments(), "-saved\n-two");

  ArgumentList with, without;
  // While the launch route is available the saved file is not used; without it, the two saved
  // lines are appended after the program's own arguments.
  Testing::SetOpenApplicationAvailable(true);
  GetArguments(&without);
  Testing::SetOpenApplicationAvailable(false);
  GetArguments(&with);
  std::vector<std::string> plain = Listed(without), extended = Listed(with);
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(extended.size(), plain.size() + 2);
  EXPECT_EQ(extended[extended.size() - 2], "-saved");
  EXPECT_EQ(extended.back(), "-two");
  unlink(launcherFile.c_str());
}

}  // namespace
}  // namespace Corvanta::System
