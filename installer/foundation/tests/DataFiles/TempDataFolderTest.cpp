// The temporary data folder: always a fresh private folder held locked by its run, and no folder
// means no extraction and no look-up relative to the working directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Test/DataFilesTesting.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Time.h"
#include "DataFiles/DataFilesFixture.h"

namespace Corvanta::Installer::Test {
namespace {

std::string FolderName(uint32_t number) {
  char name[64];
  std::snprintf(name, sizeof name, "Corvanta Installer Temporary Data - %08x", number);
  return name;
}

using TempDataFolderTest = DataFilesTest;

TEST_F(TempDataFolderTest, IsANewPrivateFolderNeverOneThatWasThere) {
  // The number is the low 32 bits of the up-time in microseconds.
  Corvanta::Test::FakeClock clock(0, 0x123456789abcull * 1000);
  const std::string base = temp.Path() + "/tmp/corvanta-" + std::to_string(geteuid());
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  // What an earlier run left, or someone planted, under the names this run would take first.
  temp.MakeFolder("tmp/corvanta-" + std::to_string(geteuid()) + "/" + FolderName(0x56789abc) + "/Pages");
  temp.WriteFile("tmp/corvanta-" + std::to_string(geteuid()) + "/" + FolderName(0x56789abc) + "/Pages/Main.xml", "planted");
  ASSERT_EQ(symlink(temp.MakeFolder("elsewhere").c_str(), (base + "/" + FolderName(0x56789abd)).c_str()), 0);

  const std::string& folder = GetTempDataFolder();
  EXPECT_EQ(folder, PathToWindows(base + "/" + FolderName(0x56789abe) + "/"));
  struct stat info {};
  ASSERT_EQ(lstat(PathToPosix(folder).c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(GetTempDataFolder(), folder);  // made once
  EXPECT_EQ(RequireTempDataFolder().level, InstallerStatus::kSuccess);
}

// Another run's sweep may delete a folder only once the run that made it is gone.
TEST_F(TempDataFolderTest, IsStaleOnlyOnceItsRunHasEnded) {
  const std::string folder = PathTrimTrailingSeparators(TempData());
  ASSERT_FALSE(folder.empty());
  const std::string lockPath = GetTempDataFolderLockPath(folder);
  EXPECT_EQ(lockPath, folder + ".lock");
  const int lock = open(lockPath.c_str(), O_RDONLY);
  ASSERT_GE(lock, 0) << "no lock file in " << folder;
  EXPECT_NE(flock(lock, LOCK_EX | LOCK_NB), 0) << "the run does not hold its folder's lock";
  close(lock);
  EXPECT_FALSE(IsStaleTempDataFolder(folder));
  Testing::ForgetTempDataFolder();  // as when its run ends
  EXPECT_TRUE(IsStaleTempDataFolder(folder));

  // Folders of versions that kept no lock file: one of a run that may still be going, one that
  // has not changed for two days.
  Corvanta::Test::FakeClock clock(int64_t(time(nullptr) - Time::kEpoch2000) * Time::kNsPerSecond);
  const std::string recent = temp.MakeFolder("tmp/recent");
  const std::string old = temp.MakeFolder("tmp/old");
  const timespec twoDaysAgo[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), twoDaysAgo, 0), 0);
  EXPECT_FALSE(IsStaleTempDataFolder(recent));
  EXPECT_TRUE(IsStaleTempDataFolder(old));
  clock.AdvanceNs(uint64_t(2) * 86400 * Time::kNsPerSecond);
  EXPECT_TRUE(IsStaleTempDataFolder(recent));

  // Nothing that is no folder of this user's, nor one whose lock file cannot be opened.
  ASSERT_EQ(symlink(old.c_str(), temp.Join("tmp/link").c_str()), 0);
  EXPECT_FALSE(IsStaleTempDataFolder(temp.Join("tmp/link")));
  EXPECT_FALSE(IsStaleTempDataFolder(temp.Join("tmp/missing")));
  const std::string linkedLock = temp.MakeFolder("tmp/linked lock");
  ASSERT_EQ(symlink(lockPath.c_str(), GetTempDataFolderLockPath(linkedLock).c_str()), 0);
  EXPECT_FALSE(IsStaleTempDataFolder(linkedLock));
}

TEST_F(TempDataFolderTest, WithoutOneNothingIsExtractedOrFoundInTheWorkingDirectory) {
  setenv("TMPDIR", temp.WriteFile("not-a-folder", "").c_str(), 1);
  Touch(temp.Join("work/Pages/Main.xml"), "<page/>");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(temp.Join("work").c_str()), 0);

  EXPECT_EQ(GetTempDataFolder(), "");
  InstallerStatus required = RequireTempDataFolder();
  EXPECT_EQ(required.level, InstallerStatus::kError);
  EXPECT_EQ(required.message, "The temporary data folder could not be created. <ContactTechSupport> (GetTempDataFolder)");
  InstallerStatus extracted = GetDataFile("Pages\\Main.xml");
  EXPECT_EQ(extracted.level, InstallerStatus::kError);
  EXPECT_EQ(extracted.message, required.message);
  InstallerStatus status;
  EXPECT_EQ(InstallCDDataFiles().ResolveDataPath("Pages\\Main.xml", status, false), "Pages\\Main.xml");

  ASSERT_EQ(chdir(saved), 0);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
