// "launch_on_shutdown": the hand-over of the program in "postflighting", the option that stops it,
// and the path's scope.
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Operations/LaunchOnShutdown.h"
#include "Paths/ScopeFixture.h"

namespace Corvanta::Installer::Test {
namespace {

class LaunchOnShutdownTest : public ScopeTest {
 protected:
  void SetUp() override {
    ScopeTest::SetUp();
    // Ends with a separator because paths are appended as they are: "\\opt\\Gravok\\" plus
    // "Game.app" becomes "/opt/Gravok/Game.app" at the hand-over.
    state.targetPath = "\\opt\\Gravok\\";
  }
  // The skip option and the program live outside the fixture. Both are cleared, as a leftover
  // option would stop the hand-over in the next test.
  void TearDown() override {
    (void)InstallerSetOption("", kOptionSkipPostLaunch);
    state.SetLaunchOnShutdown(nullptr);
    ScopeTest::TearDown();
  }
  // The program handed over after the element ran through validating, checking and postflighting.
  std::string Run(FileOperation& operation) {
    // These use EXPECT because the fatal ASSERT forms need a function that returns void. Execute
    // is left out, since the hand-over happens in Postflight.
    EXPECT_EQ(operation.Validate().level, InstallerStatus::kSuccess);
    EXPECT_EQ(operation.ConflictCheck().level, InstallerStatus::kSuccess);
    EXPECT_EQ(operation.Postflight().level, InstallerStatus::kSuccess);
    return state.GetLaunchOnShutdownProgram();
  }
};

TEST_F(LaunchOnShutdownTest, PostflightHandsOverTheProgramInSlashForm) {
  auto operation = Make<LaunchOnShutdown>({"path", "Game.app"});
  EXPECT_EQ(operation->Validate().level, InstallerStatus::kSuccess);
  EXPECT_EQ(operation->Execute().level, InstallerStatus::kSuccess);
  EXPECT_EQ(state.GetLaunchOnShutdownProgram(), "");  // nothing before the commit's phase
  EXPECT_EQ(Run(*operation), "/opt/Gravok/Game.app");
}

TEST_F(LaunchOnShutdownTest, TheLaterElementDecides) {
  // The state holds one program, so the Postflight that runs last overwrites the one before it;
  // nothing is queued.
  auto first = Make<LaunchOnShutdown>({"path", "Game.app"});
  auto second = Make<LaunchOnShutdown>({"path", "Tools\\Editor.app"});
  (void)Run(*first);
  EXPECT_EQ(Run(*second), "/opt/Gravok/Tools/Editor.app");
}

TEST_F(LaunchOnShutdownTest, SkipPostLaunchWithAValueStopsTheHandOver) {
  // The value is tested for being empty and not for its meaning: even "no" stops the launch, and
  // the empty string is the way to switch the option off.
  struct Case {
    const char* value;
    const char* program;
  } cases[] = {{"1", ""}, {"no", ""}, {"", "/opt/Gravok/Game.app"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Clears the program so that an empty result comes from the option and a filled one from this
    // case's own hand-over.
    state.SetLaunchOnShutdown(nullptr);
    ASSERT_TRUE(InstallerSetOption(c.value, kOptionSkipPostLaunch));
    auto operation = Make<LaunchOnShutdown>({"path", "Game.app"});
    // Run also expects Postflight to succeed, so a skipped launch is not reported as a failure.
    EXPECT_EQ(Run(*operation), c.program);
  }
}

TEST_F(LaunchOnShutdownTest, AttributesAndValidation) {
  InstallerStatus created;
  // The unknown attribute fails the creation but still leaves an object. As "program" is not taken
  // for a path, Validate then reports the missing path as an error of its own.
  auto pathless = Make<LaunchOnShutdown>({"program", "Game.app"}, &created);
  EXPECT_EQ(created.level, InstallerStatus::kError);
  EXPECT_TRUE(Contains(created.message, "Unrecognized attribute \"program\"")) << created.message;
  InstallerStatus validated = pathless->Validate();
  EXPECT_EQ(validated.level, InstallerStatus::kError);
  EXPECT_TRUE(Contains(validated.message, "Path not specified.") &&
              Contains(validated.message, "(LaunchOnShutdown::Validate)"))
      << validated.message;
}

// A file list may only start a program of the install, not one beside it.
TEST_F(LaunchOnShutdownTest, AProgramOutsideTheTargetFolderIsRefusedBeforeTheInstall) {
  // From "\\opt\\Gravok\\" two steps up reach the root, so the path resolves to "/usr/bin/evil".
  auto operation = Make<LaunchOnShutdown>({"path", "..\\..\\usr\\bin\\evil"});
  // Validate accepts the path because it is present; the scope is first looked at in
  // ConflictCheck.
  EXPECT_EQ(operation->Validate().level, InstallerStatus::kSuccess);
  InstallerStatus checked = operation->ConflictCheck();
  EXPECT_EQ(checked.level, InstallerStatus::kError);
  EXPECT_TRUE(Contains(checked.message, "(LaunchOnShutdown::ConflictCheck)")) << checked.message;
  // Postflight refuses as well, so the program is not handed over even if a caller carries on
  // after the failed check.
  EXPECT_EQ(operation->Postflight().level, InstallerStatus::kError);
  EXPECT_EQ(state.GetLaunchOnShutdownProgram(), "");
}

}  // namespace
}  // namespace Corvanta::Installer::Test
