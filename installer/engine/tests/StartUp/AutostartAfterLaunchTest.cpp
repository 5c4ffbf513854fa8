// The automatic install after start-up: when it starts, with which folder and conditions.
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "EngineTestSupport.h"

namespace Corvanta::Installer::Test {
namespace {

class AutostartAfterLaunchTest : public EngineTest {
 protected:
  void TearDown() override {
    GetInstallerState().installFolder.clear();
    EngineTest::TearDown();
  }
};

TEST_F(AutostartAfterLaunchTest, StartsOnlyWithAFolderOrTheProductsAskingAndNeverWithOptOut) {
  struct Case {
    const char* name;
    bool withFolder;  // an automatic-install folder is set
    bool productAsks;
    const char* optOut;
    bool starts;
  } cases[] = {
      {"nothing asks", false, false, "", false},
      {"a folder", true, false, "", true},
      {"the product asks", false, true, "", true},
      {"opted out", true, true, "Installer Tome.vrk", false},
  };
  const std::string folder = PathToWindows(temp.MakeFolder("Games/Gravok II")) + "\\";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAutostartPath(c.withFolder ? folder.c_str() : "");
    SetAutostartInstall(c.productAsks);
    ASSERT_TRUE(InstallerSetOption(c.optOut, kOptionOptOut));
    bridge.ClearCalls();

    AutostartAfterLaunch();

    // Without a file list the request ends at once, with its box: that box shows it ran.
    const auto sheets = bridge.Calls("ShowErrorSheet");
    EXPECT_EQ(!sheets.empty() && sheets[0].texts[0] == "<InstallerCouldntInitialize>", c.starts);
    // The folder is checked and taken before the request.
    const auto calls = CallNames();
    EXPECT_EQ(!calls.empty() && calls[0] == "FolderAccepted", c.starts && c.withFolder);
  }
}

}  // namespace
}  // namespace Corvanta::Installer::Test
