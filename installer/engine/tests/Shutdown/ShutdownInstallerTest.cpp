// Shutdown: the order of its steps, the temporary data listed for deletion at exit, and the
// follow-up program with its arguments.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/SheetPresenters.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "EngineTestSupport.h"

extern char** environ;

namespace Corvanta::Installer::Test {
namespace {

using Corvanta::Test::TempDir;

// A follow-up program that writes each argument it receives as one bracketed line, complete or
// not at all, beside itself.
const char kRecorder[] =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/arguments\"\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out.part\" && mv \"$out.part\" \"$out\"\n";

std::string WriteProgram(const TempDir& temp, const std::string& name) {
  const std::string path = temp.WriteFile(name, kRecorder);
  EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
  return path;
}

// The file's contents once it exists; "" after 20 seconds.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 2000 && !TempDir::Exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return TempDir::ReadFile(path);
}

class ShutdownInstallerTest : public EngineTest {
 protected:
  void TearDown() override {
    SetLaunchWaitLimitMs(kDefaultLaunchWaitLimitMs);
    EngineTest::TearDown();
  }

  std::vector<std::string> SheetTexts() {
    std::vector<std::string> texts;
    for (const auto& call : bridge.Calls("ShowErrorSheet")) texts.insert(texts.end(), call.texts.begin(), call.texts.end());
    return texts;
  }
};

TEST_F(ShutdownInstallerTest, ListsTheTemporaryDataSoThatItGoesAndLinksOutOfItStayUntouched) {
  const std::string data = PathToPosix(GetTempDataFolder());
  ASSERT_FALSE(data.empty());
  const std::string outside = temp.MakeFolder("outside");
  temp.WriteFile("outside/kept.txt", "kept");
  const std::string outsideFile = temp.WriteFile("outside.txt", "kept too");
  ASSERT_TRUE(File::CreateDirectory((data + "a/b").c_str(), true));
  for (const char* file : {"top.txt", "a/one.txt", "a/b/two.txt"}) temp.WriteFile(data.substr(temp.Path().size() + 1) + file, file);
  ASSERT_EQ(::symlink(outside.c_str(), (data + "a/b/folder-link").c_str()), 0);
  ASSERT_EQ(::symlink(outsideFile.c_str(), (data + "file-link").c_str()), 0);

  ShutdownInstaller();

  // Everything inside a folder is listed before it, the temporary data folder last (its lock file
  // beside it first), and nothing behind a link.
  const std::vector<std::string> listed = InstallerGetDeleteAtExitList();
  ASSERT_FALSE(listed.empty());
  const std::string root = PathTrimTrailingSeparators(data);
  EXPECT_EQ(listed.back(), root);
  std::set<std::string> seen;
  for (const std::string& path : listed) {
    EXPECT_EQ(path.find(root), 0u) << path;
    EXPECT_EQ(path.find("kept"), std::string::npos) << path;
    for (const std::string& earlier : seen) EXPECT_NE(earlier + "/", path.substr(0, earlier.size() + 1)) << path;
    seen.insert(path);
  }
  EXPECT_EQ(listed.size(), 9u);  // the folder's lock file beside it first

  InstallerProcessDeleteAtExitList();
  EXPECT_FALSE(TempDir::Exists(root));
  EXPECT_EQ(TempDir::ReadFile(outside + "/kept.txt"), "kept");
  EXPECT_EQ(TempDir::ReadFile(outsideFile), "kept too");

  const std::vector<std::string> expected = {"SoundPauseAll", "ProcessPageRequests", "SoundShutdown", "ClearPage",
                                             "ClearFonts",    "ClearImages",         "ClearFiles"};
  EXPECT_EQ(CallNames(), expected);
  EXPECT_TRUE(bridge.Calls("ProcessPageRequests").at(0).flag);  // abort: nobody waits for a page any more
}

TEST_F(ShutdownInstallerTest, TheFollowUpProgramGetsOneArgumentPerLineAndNoShellSeesThem) {
  const std::string program = WriteProgram(temp, "Game");
  GetInstallerState().SetLaunchOnShutdown(program.c_str());
  ASSERT_TRUE(InstallerSetOption("a \"quoted\" word\n$(touch pwned); echo *\n'single' `touch pwned`|x &", kOptionPassThroughParams));

  ShutdownInstaller();

  EXPECT_EQ(WaitForFile(temp.Join("arguments")), "[a quoted word]\n[$(touch pwned); echo *]\n['single' `touch pwned`|x &]\n");
  EXPECT_FALSE(TempDir::Exists(temp.Join("pwned")));
  EXPECT_FALSE(TempDir::Exists("/pwned"));
  EXPECT_TRUE(bridge.Calls("ShowErrorSheet").empty());
}

TEST_F(ShutdownInstallerTest, AFollowUpProgramThatCannotStartIsShownAndShutdownGoesOn) {
  InstallerLocalization.Set("CouldntOpenFile%s", "Could not open %s.");
  const std::string program = temp.Join("missing");
  GetInstallerState().SetLaunchOnShutdown(program.c_str());

  ShutdownInstaller();

  const std::vector<std::string> texts = SheetTexts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[3], "Could not open " + program + ".");
  EXPECT_EQ(CallNames().back(), "ClearFiles");
}

// The install is complete when the program is started: one that cannot start is a warning that
// names it, never a failure to load the installer's data.
TEST_F(ShutdownInstallerTest, AFollowUpProgramThatCannotStartIsAWarningNamingIt) {
  InstallerLocalization.Set("CouldntOpenFile%s", "Could not open %s.");
  InstallerLocalization.Set("Warning", "Warning");
  const std::string program = temp.Join("missing");
  GetInstallerState().SetLaunchOnShutdown(program.c_str());
  ScriptedSheetPresenter presenter({SheetPresenter::kFirstButton});
  SetSheetPresenter(&presenter);
  SetBridge(nullptr);  // the default bridge hands the sheet to the presenter

  ShutdownInstaller();

  SetBridge(&bridge);
  SetSheetPresenter(nullptr);
  const std::vector<ScriptedSheetPresenter::Sheet> sheets = presenter.Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].heading, "Warning");
  ASSERT_EQ(sheets[0].results.size(), 1u);
  EXPECT_EQ(sheets[0].results[0].level, InstallerStatus::kWarning);
  EXPECT_EQ(sheets[0].results[0].message, "Could not open " + program + ".");
}

TEST_F(ShutdownInstallerTest, APatcherThatNeverEndsDelaysShutdownOnlyUpToTheLimit) {
  const std::string program = WriteProgram(temp, "Game");
  GetInstallerState().SetLaunchOnShutdown(program.c_str());
  // The program's patcher, still running: a copy of sleep under the name shutdown waits for.
  const std::string patcher = temp.Join("Game.patch");
  ASSERT_TRUE(File::Copy("/bin/sleep", patcher.c_str(), false));
  ASSERT_EQ(::chmod(patcher.c_str(), 0755), 0);
  char seconds[] = "30";
  char* argv[] = {const_cast<char*>(patcher.c_str()), seconds, nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, patcher.c_str(), nullptr, nullptr, argv, environ), 0);
  SetLaunchWaitLimitMs(700);

  const auto start = std::chrono::steady_clock::now();
  ShutdownInstaller();
  const auto waited = std::chrono::steady_clock::now() - start;

  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_GE(waited, std::chrono::milliseconds(700));
  EXPECT_LT(waited, std::chrono::seconds(20));
  const std::vector<std::string> texts = SheetTexts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[3], program + " was not started: " + patcher + " is still running.");
  EXPECT_FALSE(TempDir::Exists(temp.Join("arguments")));  // no launch at all, not even later
}

}  // namespace
}  // namespace Corvanta::Installer::Test
