// The program's start-up: the foundation's folders come from the program's own location, and
// the foundation reads and sets the engine's state, and the engine reaches the file list's conditions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Corvanta/Installer/Bootstrap.h"
#include "Corvanta/Installer/Conditions.h"
#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/InstallBracket.h"
#include "Corvanta/Installer/InstallProgress.h"
#include "StartUp.h"

namespace {

struct Restore {
  ~Restore() {
    Corvanta::Installer::SetStartupService(nullptr);
    Corvanta::Installer::SetEngineService(nullptr);
    Corvanta::Installer::SetEngineHooks(nullptr);
    Corvanta::Installer::SetConflictRegistration(nullptr);
    Corvanta::Installer::SetOneTimeConditionSetter(nullptr);
    Corvanta::Installer::ResetBootstrapValues();
    Corvanta::Installer::GetInstallerEngine().SetErrorSheetOpen(false);
    Corvanta::Installer::GetInstallerEngine().SetUnpackState(0);
  }
};

TEST(StartUp, TheFoundationSeesTheProgramsFoldersAndTheEngine) {
  Restore restore;
  Demo::StartUp();
  // The test program lies outside a bundle: its folder stands for the bundle.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  const std::string launch = program.parent_path().parent_path().string() + "/";
  std::string bootstrap = launch;
  std::replace(bootstrap.begin(), bootstrap.end(), '/', '\\');
  EXPECT_EQ(Corvanta::Installer::GetLaunchDirectory(), launch);
  EXPECT_EQ(Corvanta::Installer::GetBootstrapPath(), bootstrap);
  EXPECT_EQ(std::string(Corvanta::Installer::GetBundlePath()), program.parent_path().string());

  Corvanta::Installer::InstallerEngine& engine = Corvanta::Installer::GetInstallerEngine();
  engine.SetUnpackState(2);
  EXPECT_EQ(Corvanta::Installer::GetUnpackState(), 2);
  Corvanta::Installer::SetMessageSheetFlag(true);
  EXPECT_TRUE(engine.IsErrorSheetOpen());
  engine.SetErrorSheetOpen(false);
  EXPECT_FALSE(Corvanta::Installer::GetMessageSheetFlag());

  // The end of an install attempt discards what was decided for it alone.
  Corvanta::Installer::TheConditions.SetOneTimeCondition("AttemptCondition", true);
  engine.Reset();
  EXPECT_FALSE(Corvanta::Installer::TheConditions.IsSet("AttemptCondition"));
}

}  // namespace
