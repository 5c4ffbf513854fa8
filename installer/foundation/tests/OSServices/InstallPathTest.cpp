// Which folders may receive an install, and the special folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/TempDir.h"
#include "OSServices/OSServicesTestSupport.h"

namespace Corvanta::Installer {
namespace {

struct PathCase {
  const char* name;
  std::string path;  // "@" stands for the test's folder in internal form, without its trailing '\'
  // 0 when the install may go ahead, 3 when it is refused.
  int level;
  const char* message;  // the start of the message; "" for OK
};

class InstallPath : public ::testing::TestWithParam<PathCase> {
 protected:
  // Sets the two texts the refusals are built from, so the cases can compare whole sentences. The
  // keys carry the same format specifiers as the texts.
  void SetUp() override {
    InstallerLocalization.Set("CannotInstallInSystemDirectory", "Not into a system folder.");
    InstallerLocalization.Set("Error%dOpening%s", "Error %d opening %s.");
  }
  // The texts are shared by the whole process, so they are put back for the tests that follow.
  void TearDown() override { InstallerLocalization.ResetToDefaults(); }
  Corvanta::Test::TempDir temp;
};

TEST_P(InstallPath, IsCheckedByItsNearestExistingFolder) {
  const PathCase& c = GetParam();
  std::string path = c.path;
  // Turns "@\Game\Data\" into the internal form of the temporary folder followed by "\Game\Data\".
  // An empty path is fine here, since index 0 of an empty string reads as the null character.
  if (path[0] == '@') path = PathToWindows(temp.Path()) + path.substr(1);
  // This system's volumes tell case apart; an install onto one must not be refused for that.
  temp.WriteFile("case", "");
  struct stat info {};
  // The lookup of CASE must fail while the file case exists. On a volume that ignores case the
  // checks below would prove nothing, so the test stops here.
  ASSERT_NE(::stat(temp.Join("CASE").c_str(), &info), 0) << "the test's folder must lie on a case-sensitive volume";

  InstallerStatus status = InstallerCanInstallToPath(path.c_str());
  EXPECT_EQ(status.level, c.level) << status.message;
  // Compares only the start of the message. For the expected text "" the length is 0 and any
  // message matches, so those cases rest on the level alone.
  EXPECT_EQ(status.message.compare(0, std::strlen(c.message), c.message), 0) << status.message;
  EXPECT_EQ(status.action.kind, InstallerStatus::kActionNone);
}

// System folders are matched without regard to case but by whole name, so \Systems passes where
// \system does not. The last path is relative and has no existing folder above it: the search ends
// with an empty name, and error 2 (no such file) gives "Error 2 opening .".
INSTANTIATE_TEST_SUITE_P(
    Paths, InstallPath,
    ::testing::Values(PathCase{"Empty", "", 0, ""},
                      PathCase{"SystemFolder", "\\System\\Library\\Game\\", 3, "Not into a system folder."},
                      PathCase{"SystemFolderAnyCase", "\\system\\x\\", 3, "Not into a system folder."},
                      PathCase{"SimilarNameIsNoSystemFolder", "\\Systems\\x\\", 0, ""},
                      PathCase{"LinuxSystemFolder", "/usr/local/game/", 3, "Not into a system folder."},
                      PathCase{"ExistingFolder", "@\\", 0, ""},
                      PathCase{"FolderToBeMade", "@\\Game\\Data\\", 0, ""},
                      PathCase{"NothingExists", "Relative\\Nowhere\\", 3, "Error 2 opening ."}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

class SpecialFolders : public Test::TempDirTest {
 protected:
  // The home folder is taken from this variable, so the expected paths can be built from the
  // temporary folder.
  void SetUp() override { ::setenv("CORVANTA_HOME", temp.c_str(), 1); }
  void TearDown() override { ::unsetenv("CORVANTA_HOME"); }
};

TEST_F(SpecialFolders, AreInternalFormWithATrailingSeparator) {
  // Has to stay alive while the folders are asked for: its constructor registers it as the
  // installer state and its destructor takes it away again.
  OSServicesTest::FixedInstallFolder install("\\opt\\Game\\");
  std::string home = PathToWindows(temp.Path());
  EXPECT_EQ(InstallerGetDesktopFolder(), home + "\\Desktop\\");
  EXPECT_EQ(InstallerGetApplicationSupportFolder(), home + "\\.local\\share\\");
  // These five have no place of their own here and all give the install folder, unchanged.
  for (std::string folder : {InstallerGetStartMenuFolder(), InstallerGetStartMenuUserFolder(),
                             InstallerGetStartMenuUserRootFolder(), InstallerGetAppDataUserFolder(),
                             InstallerGetAppDataCommonFolder()})
    EXPECT_EQ(folder, "\\opt\\Game\\");
  EXPECT_EQ(InstallerGetSystemFolder(), "\\System\\");
}

}  // namespace
}  // namespace Corvanta::Installer
