// The repair of the install folder's permissions after an install.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Test/TempDir.h"
#include "OSServices/OSServicesTestSupport.h"
#include "Support/TestHelpers.h"

namespace Corvanta::Installer {
namespace {

using TestHelpers::ModeOf;

// SetFolderPermissions takes no path, so each test supplies the install folder through a
// FixedInstallFolder object that stays in scope during the call.
class FolderPermissions : public Test::TempDirTest {
 protected:
  void SetUp() override { ASSERT_EQ(::chmod(temp.c_str(), 0755), 0); }  // nobody may look inside
  void TearDown() override { ::chmod(temp.c_str(), 0700); }

  // SetFolderPermissions as nobody: 0 OK, 1 the warning naming the folder, 2 anything else.
  static int AsNobody(const std::string& folder) {
    return TestHelpers::RunAsNobody([&] {
      // The status starts as an error, so a 0 also proves that success clears an older level and
      // message.
      InstallerStatus status = InstallerStatus::MakeError("left over");
      SetFolderPermissions(&status);
      if (status.level == InstallerStatus::kSuccess && status.message.empty()) return 0;
      bool warning = status.level == InstallerStatus::kWarning && status.action.kind == InstallerStatus::kActionNone;
      return warning && status.message == "Could not set permissions for folder " + folder ? 1 : 2;
    });
  }
};

TEST_F(FolderPermissions, AWritableFolderIsLeftAsItIs) {
  std::string folder = temp.MakeFolder("Game");
  // The owner can already write, so even the unusual group bits have to survive. A repair that set
  // a fixed mode would show here.
  ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
  OSServicesTest::FixedInstallFolder install(PathToWindows(folder) + "\\");
  InstallerStatus status = InstallerStatus::MakeError("left over");
  SetFolderPermissions(&status);
  EXPECT_EQ(status.level, InstallerStatus::kSuccess);
  EXPECT_EQ(ModeOf(folder), 0750);
}

TEST_F(FolderPermissions, TheOwnerGetsItsBitsBackAndOthersNothing) {
  std::string folder = temp.MakeFolder("Game");
  ASSERT_EQ(::chown(folder.c_str(), TestHelpers::NobodyUid(), gid_t(-1)), 0);
  // The owner, nobody, may read and enter but not write. Adding 0700 to 0500 gives 0700, with
  // nothing for group and others.
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  OSServicesTest::FixedInstallFolder install(PathToWindows(folder) + "\\");
  int result = AsNobody(PathToWindows(folder) + "\\");
  if (result == -1) GTEST_SKIP() << "needs root and the user nobody to drop privileges";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ModeOf(folder), 0700);
}

TEST_F(FolderPermissions, AFolderOfAnotherUserGivesTheWarning) {
  std::string folder = temp.MakeFolder("Game");
  // Nobody may read and enter this folder but neither write to it nor change its mode, because it
  // is not the owner. That leaves only the warning.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  OSServicesTest::FixedInstallFolder install(PathToWindows(folder) + "\\");
  int result = AsNobody(PathToWindows(folder) + "\\");
  if (result == -1) GTEST_SKIP() << "needs root and the user nobody to drop privileges";
  EXPECT_EQ(result, 1);
  // A failed repair leaves the mode as it was.
  EXPECT_EQ(ModeOf(folder), 0555);
}

}  // namespace
}  // namespace Corvanta::Installer
