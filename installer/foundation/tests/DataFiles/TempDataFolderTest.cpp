// The temporary data folder: always a fresh private folder, and no folder means no extraction and
// no look-up relative to the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Corvanta/Installer/DataFiles.h"
#include "Corvanta/Installer/Extraction.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Test/FakeClock.h"
#include "DataFiles/DataFilesFixture.h"
#include "DataFiles/DataFilesTesting.h"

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
