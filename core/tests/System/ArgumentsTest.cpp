#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Corvanta/System.h"
#include "System/SystemInternal.h"
#include "System/SystemTestSupport.h"

namespace Corvanta::System {
namespace {
using SystemTest::EnvGuard;
using SystemTest::ScratchFolder;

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
  list.text = {'o', 'l', 'd', '\0'};
  Testing::BuildArgumentList({"/opt/Foo.app/Contents/MacOS/Foo", "-psn_0_12345", "", "-x"}, nullptr, &list);
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"/opt/Foo.app/Contents/MacOS/Foo", "-x"}));
  EXPECT_EQ(list.text.size(), std::string("/opt/Foo.app/Contents/MacOS/Foo").size() + 1 + 3);

  Testing::BuildArgumentList({"prog"}, "a\n\nb\n", &list);
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"prog", "a", "b"}));
  // Many arguments make the text array move while it grows; the pointers are made afterwards.
  std::string saved;
  for (int i = 0; i < 500; ++i) saved += "argument-" + std::to_string(i) + "\n";
  Testing::BuildArgumentList({"prog"}, saved.c_str(), &list);
  ASSERT_EQ(list.pointers.size(), 501u);
  EXPECT_STREQ(list.pointers[500], "argument-499");
  Testing::BuildArgumentList({}, "\n\n\n", &list);
  EXPECT_TRUE(list.pointers.empty());
}

class SavedArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Testing::SavedArgumentsPath(uint32_t(getpid()), &file)); }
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
  ScratchFolder scratch;
  EnvGuard temporary{"TMPDIR", scratch.path().c_str()};
  std::string file;
};

TEST_F(SavedArgumentsTest, NameFollowsTheProcessSerialNumberFormat) {
  char expected[128];
  snprintf(expected, sizeof expected, "%s/corvanta-%u/com.corvanta.core.arguments-00000000%08X.plist",
           scratch.path().c_str(), unsigned(geteuid()), unsigned(getpid()));
  EXPECT_EQ(file, expected);
}

TEST_F(SavedArgumentsTest, RoundTripAndAtomicReplace) {
  ASSERT_TRUE(SaveArguments({{"/opt/Foo.app", "-a\n-b c"}, {"/opt/Bar.app", "x & <y>"}}));
  EXPECT_EQ(Testing::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Foo.app"), "-a\n-b c");
  EXPECT_EQ(Testing::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Bar.app"), "x & <y>");
  EXPECT_EQ(Testing::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Baz.app"), "");
  EXPECT_NE(SystemTest::ReadFile(file).find("<dict>"), std::string::npos);  // XML form

  ASSERT_TRUE(SaveArguments({{"/opt/Foo.app", "-new"}}));
  EXPECT_EQ(Testing::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Foo.app"), "-new");
  EXPECT_EQ(Testing::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Bar.app"), "");
  // Only the file itself: no temporary file stays behind.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{file.substr(file.find_last_of('/') + 1)});
}

TEST_F(SavedArgumentsTest, FailedReplaceKeepsTheOldFileAndLeavesNoPartialOne) {
  ASSERT_TRUE(SaveArguments({{"/opt/Foo.app", "-old"}}));
  std::string old = SystemTest::ReadFile(file);
  // Make the rename fail: the target becomes a folder that is not empty.
  ASSERT_EQ(unlink(file.c_str()), 0);
  ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
  ASSERT_TRUE(SystemTest::WriteFile(file + "/keep", old));
  EXPECT_FALSE(SaveArguments({{"/opt/Foo.app", "-new"}}));
  EXPECT_EQ(SystemTest::ReadFile(file + "/keep"), old);
  EXPECT_EQ(FolderEntries().size(), 1u);
  EXPECT_EQ(Testing::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Foo.app"), "");
}

TEST_F(SavedArgumentsTest, KeyAlsoMatchesTheResolvedBundlePath) {
  std::string real = scratch / "Real.app";
  std::string alias = scratch / "Alias.app";
  ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
  ASSERT_EQ(symlink(real.c_str(), alias.c_str()), 0);
  ASSERT_TRUE(SaveArguments({{real, "-resolved"}}));
  EXPECT_EQ(Testing::LoadSavedArgumentsOf(uint32_t(getpid()), alias), "-resolved");
}

TEST_F(SavedArgumentsTest, UnreadableContentGivesNothing) {
  for (const char* content : {"", "not a property list", "<?xml version=\"1.0\"?><plist><array/></plist>"}) {
    ASSERT_TRUE(SystemTest::WriteFile(file, content));
    EXPECT_EQ(Testing::LoadSavedArgumentsOf(uint32_t(getpid()), "/opt/Foo.app"), "") << content;
  }
}

TEST_F(SavedArgumentsTest, ReadOnlyWithoutTheLaunchRoute) {
  // Saved by our own launcher for this program's bundle.
  std::string launcherFile, bundle;
  ASSERT_TRUE(Testing::SavedArgumentsPath(uint32_t(getppid()), &launcherFile));
  ASSERT_TRUE(Internal::MainBundlePath(&bundle));
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>" + bundle +
                    "</key><string>-saved\n-two</string></dict></plist>\n";
  ASSERT_TRUE(SystemTest::WriteFile(launcherFile, xml));
  EXPECT_EQ(LoadSavedArguments(), "-saved\n-two");

  ArgumentList with, without;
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
