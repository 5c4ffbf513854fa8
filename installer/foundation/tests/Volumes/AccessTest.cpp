// Folder access, the install folder's permissions, the creation mask and the random names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Corvanta/Installer/Foundation/Test/VolumesTesting.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Test/TempDir.h"
#include "Support/TestHelpers.h"

namespace Corvanta::Installer {
namespace {

using TestHelpers::ModeOf;
using TestHelpers::NobodyUid;
using TestHelpers::RunAsNobody;

// The low 16 bits of a number are the upper half of the state it leaves behind. After the first
// call 3554416254 / 65536 is 54236, the whole result. After the second 3596950572 / 65536 is
// 54885, which is also 2802112101 modulo 65536.
TEST(Random32, TakesTwoGeneratorStepsPerNumber) {
  // The generator state is shared by the process, so it is put back at the end for the other
  // tests.
  uint32_t saved = Testing::GetRandomState();
  Testing::SetRandomState(0);
  EXPECT_EQ(Random32(), 54236u);
  EXPECT_EQ(Testing::GetRandomState(), 3554416254u);
  EXPECT_EQ(Random32(), 2802112101u);
  EXPECT_EQ(Testing::GetRandomState(), 3596950572u);
  Testing::SetRandomState(saved);
}

class FolderAccess : public Test::TempDirTest {};

TEST_F(FolderAccess, WritableFoldersPassAndNoProbeStays) {
  EXPECT_TRUE(CheckPathAccess("/nonexistent/at/all", 0)) << "nothing asked, nothing tested";
  // Folders are passed with a trailing slash, and the probe's name below is appended directly to
  // it.
  std::string folder = temp.MakeFolder("install") + "/";
  EXPECT_TRUE(CheckPathAccess(folder.c_str(), kAccessReadable | kAccessWritable | kAccessExecutable));
  EXPECT_FALSE(CheckPathAccess(temp.Join("missing/").c_str(), kAccessReadable));
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(folder + ".temp_827236_"));
}

TEST_F(FolderAccess, AnUnprivilegedUserIsRefusedWhatItMayNotDo) {
  std::string owned = temp.MakeFolder("owned") + "/";  // root's, 0755
  std::string open = temp.MakeFolder("open") + "/";
  // The temporary folder has to be passable for the other user, or each check below would fail at
  // the parent. It goes back to 0700 before the results are looked at.
  ASSERT_EQ(::chmod(temp.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(owned.c_str(), 0755), 0);
  // A group of -1 leaves the group as it is.
  ASSERT_EQ(::chown(open.c_str(), NobodyUid(), gid_t(-1)), 0);
  // Each check returns its own number, so a failure tells which one went wrong. The value -1 is
  // left for the case that the user could not be changed.
  int result = RunAsNobody([&] {
    if (!CheckPathAccess(owned.c_str(), kAccessReadable | kAccessExecutable)) return 1;
    if (CheckPathAccess(owned.c_str(), kAccessWritable)) return 2;
    if (!CheckPathAccess(open.c_str(), kAccessWritable)) return 3;
    return 0;
  });
  ::chmod(temp.c_str(), 0700);
  if (result == -1) GTEST_SKIP() << "needs root and the user nobody to drop privileges";
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(owned + ".temp_827236_"));
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(open + ".temp_827236_"));
}

// The modes before and after the call. In each case the second is the first with 0700 added: 0555
// becomes 0755 and 0005 becomes 0705.
struct ModeCase {
  const char* name;
  int before;
  int after;
};

class MakeAccessible : public Test::TempDirTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MakeAccessible, AddsTheOwnersBitsOnly) {
  // Run as nobody, so that the owner's missing bits really keep it out.
  const ModeCase& c = GetParam();
  std::string folder = temp.MakeFolder("install");
  ASSERT_EQ(::chmod(temp.c_str(), 0755), 0);
  ASSERT_EQ(::chown(folder.c_str(), NobodyUid(), gid_t(-1)), 0);
  ASSERT_EQ(::chmod(folder.c_str(), mode_t(c.before)), 0);
  int result = RunAsNobody([&] {
    // 1 means that the call itself failed, 2 that it reported success but the folder still lacks
    // some access.
    if (!MakeFolderAccessible(folder.c_str())) return 1;
    return CheckPathAccess((folder + "/").c_str(), kAccessReadable | kAccessWritable | kAccessExecutable) ? 0 : 2;
  });
  ::chmod(temp.c_str(), 0700);
  if (result == -1) GTEST_SKIP() << "needs root and the user nobody to drop privileges";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ModeOf(folder), c.after);
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, MakeAccessible,
                         ::testing::Values(ModeCase{"AlreadyAccessible", 0700, 0700}, ModeCase{"ReadOnly", 0500, 0700},
                                           ModeCase{"ReadOnlyForAll", 0555, 0755}, ModeCase{"NothingForTheOwner", 0005, 0705},
                                           ModeCase{"OthersStayOut", 0400, 0700}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(FolderAccess, MakeAccessibleFailsForWhatItCannotChange) {
  EXPECT_FALSE(MakeFolderAccessible(temp.Join("missing").c_str()));
  std::string folder = temp.MakeFolder("roots");
  ASSERT_EQ(::chmod(temp.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  // The folder belongs to another user, who alone (besides root) may change its mode. Success is
  // the wrong answer here and returns 1.
  int result = RunAsNobody([&] { return MakeFolderAccessible(folder.c_str()) ? 1 : 0; });
  ::chmod(temp.c_str(), 0700);
  if (result == -1) GTEST_SKIP() << "needs root and the user nobody to drop privileges";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ModeOf(folder), 0500);
}

TEST(ClearUmask, LeavesTheCreationMaskAlone) {
  mode_t before = ::umask(027);
  ClearUmask();
  // The mask can be read only by setting one, so this call fetches the current mask and restores
  // the earlier one at once.
  EXPECT_EQ(::umask(before), mode_t(027));
}

}  // namespace
}  // namespace Corvanta::Installer
