/*
 * Checks the stored bootstrap values, their use as the start-up service, and the path option set
 * by an opened path. The values, the service and the option are process-wide, so the fixture
 * clears them after each test.
 */
#include "Corvanta/Installer/State/Bootstrap.h"

#include <gtest/gtest.h>

#include "Corvanta/Installer/Foundation/Options.h"

namespace I = Corvanta::Installer;

namespace {

class InstallerBootstrap : public testing::Test {
 protected:
  void TearDown() override {
    I::SetStartupService(nullptr);
    I::ResetBootstrapValues();
    (void)I::InstallerSetOption("", I::kOptionPath);
  }
};

TEST_F(InstallerBootstrap, ValuesStartEmptyAndReadBackAsWritten) {
  // Other code in the process may have written values before this test, so it empties them first.
  I::ResetBootstrapValues();
  EXPECT_STREQ(I::GetBundlePath(), "");
  EXPECT_EQ(I::GetAutostartPath(), "");
  EXPECT_FALSE(I::IsAutostartInstall());

  I::SetLaunchDirectory("/media/disc/");
  I::SetBootstrapPath("\\tmp\\Corvanta Installer Bootstrap - 1\\");
  I::SetBundlePath("/media/disc/Installer.app");
  I::SetAutostartPath("\\opt\\Gravok II\\");
  I::SetAutostartInstall(true);
  EXPECT_STREQ(I::GetLaunchDirectoryText(), "/media/disc/");
  EXPECT_STREQ(I::GetBootstrapPathText(), "\\tmp\\Corvanta Installer Bootstrap - 1\\");
  EXPECT_STREQ(I::GetBundlePath(), "/media/disc/Installer.app");
  EXPECT_EQ(I::GetAutostartPath(), "\\opt\\Gravok II\\");
  EXPECT_TRUE(I::IsAutostartInstall());
}

TEST_F(InstallerBootstrap, InstalledServiceAnswersTheFoundationsFolderCalls) {
  I::SetLaunchDirectory("/media/disc/");
  I::SetBootstrapPath("\\tmp\\boot\\");
  // Before start-up installs it, the foundation's own default answers.
  EXPECT_NE(I::GetBootstrapPath(), "\\tmp\\boot\\");
  // The same folder call changes its answer here: until now the values written above were stored
  // but not consulted.
  I::SetStartupService(&I::GetBootstrapValues());
  EXPECT_EQ(I::GetLaunchDirectory(), "/media/disc/");
  EXPECT_EQ(I::GetBootstrapPath(), "\\tmp\\boot\\");
  EXPECT_EQ(I::FindVolumeByName("Gravok II Disc 1", ""), "");  // volumes stay the default's
}

TEST_F(InstallerBootstrap, OpenedPathBecomesThePathOption) {
  I::InstallerSetOpenedPath("/home/u/Gravok Installer.app");
  EXPECT_EQ(I::InstallerGetOption(I::kOptionPath), "/home/u/Gravok Installer.app");
  // A null path empties the option instead of leaving the earlier one in place.
  I::InstallerSetOpenedPath(nullptr);
  EXPECT_EQ(I::InstallerGetOption(I::kOptionPath), "");
}

}  // namespace
