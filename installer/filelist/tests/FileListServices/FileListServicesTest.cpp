// The file list's conditions as the engine and the progress display reach them.
#include "Corvanta/Installer/FileList/FileListServices.h"

#include <gtest/gtest.h>

#include <thread>

#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/State/InstallProgress.h"

namespace Corvanta::Installer {
namespace {

// SetUp puts the file list's services in place before a test starts. Hooks, conditions and product
// data outlive the fixture, so TearDown takes them back by hand. KeptCondition needs its own line
// there because clearing the one-time conditions leaves it set.
class FileListServicesTest : public testing::Test {
 protected:
  void SetUp() override { InstallFileListServices(); }
  void TearDown() override {
    SetEngineHooks(nullptr);
    SetOneTimeConditionSetter(nullptr);
    TheConditions.SetCondition("KeptCondition", false);
    TheConditions.ClearOneTimeConditions();
    InstallerProductData.ResetToDefaults();
  }
};

TEST_F(FileListServicesTest, TheEndOfAnAttemptDiscardsTheOneTimeConditionsOnly) {
  TheConditions.SetCondition("KeptCondition", true);
  TheConditions.SetOneTimeCondition("AttemptCondition", true);
  GetInstallerEngine().Reset();
  EXPECT_TRUE(TheConditions.IsSet("KeptCondition"));
  EXPECT_FALSE(TheConditions.IsSet("AttemptCondition"));
}

TEST_F(FileListServicesTest, TheProgressPageSetsItsConditionForThisAttempt) {
  InstallerProductData.Set("ProgressBarInMainWindow", "1");
  Corvanta::Test::RecordingBridge bridge;
  SetBridge(&bridge);
  // The page is shown from a second thread while this one plays the part of the thread that runs
  // posted work. It waits for the post, runs it and then joins, so the bridge, a local, stays
  // installed until the page call has returned.
  std::thread install([] { ShowInstallProgressPage("Installing Gravok II"); });
  ASSERT_TRUE(bridge.WaitForPost(10000));
  bridge.RunPosted();
  install.join();
  SetBridge(nullptr);
  EXPECT_TRUE(TheConditions.IsSet("InstallProgress"));

  GetInstallerEngine().Reset();
  EXPECT_FALSE(TheConditions.IsSet("InstallProgress"));
}

}  // namespace
}  // namespace Corvanta::Installer
