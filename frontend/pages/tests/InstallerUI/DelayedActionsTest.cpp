// Delayed launches and quits of a page, and the reload after a launched program has ended.
#include <atomic>
#include <thread>

#include "Corvanta/Process.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// Checks when a page's delayed launch and quit happen, by stepping a fake clock and calling Tick,
// and then how the page is reloaded after a real program has ended. Launching and parsing are
// replaced through page hooks. The hooks get no argument for the test's own data, so they write
// through file-level pointers, which have to point at a live record before a hook runs and are
// cleared afterwards.
struct Launches {
  std::vector<std::pair<std::string, std::string>> calls;
};
Launches* launches = nullptr;

// Starts nothing and reports success, so the page goes on as after a real launch.
Installer::InstallerStatus RecordLaunch(const std::string& program, const std::string& arguments) {
  launches->calls.emplace_back(program, arguments);
  return {};
}

class PagesDelayedActions : public PagesTest {
 protected:
  PagesDelayedActions() { launches = &recorded; }
  ~PagesDelayedActions() override { launches = nullptr; }
  Launches recorded;
};

TEST_F(PagesDelayedActions, DelayThreeAndQuitDelayOneLaunchAndQuitInTheSameTickAtThreeSeconds) {
  PageHooks hooks;
  hooks.launchApplication = RecordLaunch;
  SetPageHooks(hooks);
  ui.SetDelayedLaunch("/opt/Game/game", "--fast", 3, 1, true);
  // The quit delay of 1 is raised to the launch delay of 3, so the page cannot quit before its
  // launch is due.
  EXPECT_EQ(ui.QuitDelay(), 3);
  ui.SetCurrentPage("Done.xml");
  for (int frame = 0; frame < 4 * 60; ++frame) {
    const bool launchedBefore = !recorded.calls.empty();
    (void)ui.Tick();
    const bool launched = !recorded.calls.empty();
    if (launched && !launchedBefore) {
      EXPECT_GE(ui.PageTime(), 3.0f);
      EXPECT_LT(ui.PageTime(), 3.0f + 0.02f);
      EXPECT_EQ(CountOf("RequestQuit"), 1u);  // in the same tick
    }
    if (!launched) {
      EXPECT_EQ(CountOf("RequestQuit"), 0u);
    }
    // Integer division gives 16 ms a frame. 187 frames make 2992 ms and 188 make 3008, inside the
    // 0.02 s allowed above; all 240 make 3.84 s, which leaves time for a second launch to show.
    clock.AdvanceMs(1000 / 60);
  }
  ASSERT_EQ(recorded.calls.size(), 1u);
  EXPECT_EQ(recorded.calls[0], (std::pair<std::string, std::string>{"/opt/Game/game", "--fast"}));
  EXPECT_EQ(CountOf("RequestQuit"), 1u);
  EXPECT_TRUE(ui.DelayedLaunch().empty());
  EXPECT_FALSE(ui.QuitAfterLaunch());
}

TEST_F(PagesDelayedActions, WithoutALauncherTheLaunchIsLoggedAndNothingStarts) {
  ui.SetDelayedLaunch("/opt/Game/game", "", 0, 0, false);
  ui.SetCurrentPage("Done.xml");
  (void)ui.Tick();
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("/opt/Game/game was not started"), std::string::npos) << Lines()[0];
  (void)ui.Tick();
  // The launch was used up by the first tick, so the second one logs nothing more.
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(CountOf("RequestQuit"), 0u);
}

// With both delays 0 the launch and the quit would be due on the first tick, so only ClearPage can
// have kept them back.
TEST_F(PagesDelayedActions, AClearedPageForgetsItsLaunch) {
  ui.SetDelayedLaunch("/opt/Game/game", "", 0, 0, true);
  ui.ClearPage();
  ui.SetCurrentPage("Next.xml");
  (void)ui.Tick();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(CountOf("RequestQuit"), 0u);
}

// The reload after launch_app_and_wait: the monitor thread of the launched program posts it, the
// main thread reloads, and only then is the command over.
struct ReloadSeen {
  std::thread::id thread;
  int32_t pendingDuringReload = -1;
  int reloads = 0;
};
ReloadSeen* seen = nullptr;

Installer::InstallerStatus RecordReload(InstallerUI& ui, const char* page) {
  seen->thread = std::this_thread::get_id();
  // Read before the page is cleared, to show the command is still pending when the reload begins.
  seen->pendingDuringReload = ui.PendingCommands();
  ++seen->reloads;
  ui.ClearPage();
  ui.SetCurrentPage(page);
  return {};
}

// Called on the thread that watches the program, with the InstallerUI passed as an integer; the
// runtime must therefore outlive the program.
uint32_t ProgramEnded(uintptr_t argument) {
  reinterpret_cast<InstallerUI*>(argument)->ReloadPageAfterLaunch();
  return 0;
}

TEST_F(PagesDelayedActions, TheReloadAfterALaunchedProgramRunsOnTheMainThreadBeforeTheCommandEnds) {
  ReloadSeen record;
  seen = &record;
  PageHooks hooks;
  hooks.parsePageFile = RecordReload;
  SetPageHooks(hooks);
  ui.SetCurrentPage("Launcher.xml");
  ui.BeginPendingCommand();  // as launch_app_and_wait does after a successful launch
  int32_t pid = -1;
  ASSERT_TRUE(Process::Launch("/bin/true", ProgramEnded, reinterpret_cast<uintptr_t>(&ui), 0, &pid));
  // The loop ticks while the program runs; 30 s bound a program that never ends.
  for (int polls = 0; polls < 3000 && record.reloads == 0; ++polls) {
    (void)ui.Tick();
    EXPECT_EQ(ui.PendingCommands(), 1);
    // Runs the posted reload on this thread. The check above it sees 1 on each pass, since the
    // loop ends once the reload has run.
    if (bridge.WaitForPost(10)) bridge.RunPosted();
  }
  ASSERT_EQ(record.reloads, 1);
  EXPECT_EQ(record.thread, std::this_thread::get_id());
  EXPECT_EQ(record.pendingDuringReload, 1);
  EXPECT_EQ(ui.PendingCommands(), 0);
  EXPECT_EQ(ui.CurrentPage(), "Launcher.xml");
  const auto posts = bridge.Calls("RunOnMainThread");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_FALSE(posts[0].onMainThread);
  EXPECT_EQ(posts[0].number, 0);  // not waited for
  seen = nullptr;
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
