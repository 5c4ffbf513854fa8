// The application delegate on the fake backend, with the window's bridge installed: the keys of
// the menu items, quits refused during an install by every way of asking, SIGTERM, coming to the
// front, a dropped file, the open-files limit and the bundle's name.
#include "Corvanta/Frontend/Window/ApplicationDelegate.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Window/InstallerView.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Window/FakeBackend.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::Event;
using Platform::Window::FakeBackend;
using Platform::Window::Key;

Event KeyEvent(Key key) {
  Event event;
  event.kind = Event::kKey;
  event.key = key;
  return event;
}

// Installs a real bridge over a fake backend, so that a quit asked of the delegate runs through
// WindowBridge::RequestQuit and can be counted in sequences. The engine, the options and the
// installed bridge are shared by the whole process, so the destructor puts them back for the next
// test.
class WindowApplicationDelegate : public ::testing::Test {
 protected:
  WindowApplicationDelegate() : bridge(loop, Options()) {
    bridge.SetQuitSequence([this] { ++sequences; });
    Installer::SetBridge(&bridge);
  }
  ~WindowApplicationDelegate() override {
    Installer::SetBridge(nullptr);
    Installer::GetInstallerEngine().SetBusy(false);
    Installer::GetInstallerEngine().ClearStopRequest();
    for (int32_t option : {Installer::kOptionHiddenProcessing, Installer::kOptionHiddenAgentCommPort,
                           Installer::kOptionPath})
      (void)Installer::InstallerSetOption("", option);
  }
  WindowBridge::Options Options() {
    WindowBridge::Options options;
    options.backend = &backend;
    return options;
  }
  // Sends SIGTERM to this thread, where BlockTerminateSignal keeps it pending for the delegate.
  static void Terminate() {
    // Blocking has to come first: an unblocked SIGTERM would by default end the test process.
    ApplicationDelegate::BlockTerminateSignal();
    ASSERT_EQ(pthread_kill(pthread_self(), SIGTERM), 0);
  }

  // The order of these members matters: the loop is built on the backend, and the bridge and the
  // delegate on the loop, so each must be declared after what it uses.
  FakeBackend backend;
  RunLoop loop{backend};
  WindowBridge bridge;
  ApplicationDelegate delegate{backend, loop};
  int sequences = 0;
};

TEST_F(WindowApplicationDelegate, EveryWayOfQuittingAndMinimisingIsRefusedDuringAnInstall) {
  WindowView view(backend);
  InstallerUI ui;
  InstallerView installerView(backend, view, ui, [](Widget&) { return false; });
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  // Busy stands for a running install here, which makes RequestQuit flash the window and return
  // before it touches the sequence or the flag.
  engine.SetBusy(true);
  struct Case {
    const char* name;
    std::function<void()> ask;
  } cases[] = {
      {"the close button", [&] { installerView.HandleEvent([] { Event e; e.kind = Event::kClose; return e; }()); }},
      {"Ctrl-Q", [&] { EXPECT_TRUE(delegate.HandleEvent(KeyEvent(Key::kQuit))); }},
      {"Ctrl-W", [&] { EXPECT_TRUE(delegate.HandleEvent(KeyEvent(Key::kCloseWindow))); }},
      {"Ctrl-M", [&] { EXPECT_TRUE(delegate.HandleEvent(KeyEvent(Key::kMinimiseWindow))); }},
      {"SIGTERM", [&] {
         Terminate();
         // No loop runs in this test, so the delegate is told directly to take the pending signal.
         delegate.TakeTerminateSignal();
       }},
  };
  int32_t flashes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.ask();
    // The expected count grows by one with each case, from 1 for the close button to 5 for
    // SIGTERM, so both a missing flash and a double one fail.
    EXPECT_EQ(backend.Flashes(), ++flashes);
    EXPECT_EQ(sequences, 0);  // the engine not stopped, the data files kept, no replacement started
    EXPECT_FALSE(engine.IsStopRequested());
    EXPECT_FALSE(bridge.QuitRequested());
    EXPECT_EQ(backend.Minimised(), 0);
  }
  // The engine is set idle again before the page is cleared.
  engine.SetBusy(false);
  ui.ClearPage();
}

TEST_F(WindowApplicationDelegate, WithoutAnInstallTheKeysQuitCloseAndMinimise) {
  EXPECT_TRUE(delegate.HandleEvent(KeyEvent(Key::kMinimiseWindow)));
  EXPECT_EQ(backend.Minimised(), 1);
  EXPECT_EQ(sequences, 0);
  // False hands the event back, and the session then passes it to the page's input.
  EXPECT_FALSE(delegate.HandleEvent(KeyEvent(Key::kCopy)));  // the edit field's
  EXPECT_FALSE(delegate.HandleEvent([] { Event e; e.kind = Event::kMouseDown; return e; }()));

  for (Key key : {Key::kQuit, Key::kCloseWindow}) {
    SCOPED_TRACE(key == Key::kQuit ? "Ctrl-Q" : "Ctrl-W");
    // Each key gets its own backend, loop and bridge, because a quit is final: the flag stays set,
    // the sequence is used up and the loop is stopped.
    FakeBackend otherBackend;
    RunLoop otherLoop(otherBackend);
    WindowBridge other(otherLoop, {});
    int ran = 0;
    other.SetQuitSequence([&] { ++ran; });
    // The delegate is not given a bridge; its quit reaches the one installed here.
    Installer::SetBridge(&other);
    ApplicationDelegate otherDelegate(otherBackend, otherLoop);
    // Injected before the loop starts, so the event is already waiting when Run begins. Without it
    // nothing here would end the loop.
    otherBackend.Inject(KeyEvent(key));
    otherLoop.SetEventHandler([&](const Event& event) { (void)otherDelegate.HandleEvent(event); });
    otherLoop.Run();  // ends with the quit
    // The fixture's bridge goes back before the local one is destroyed at the end of the pass, so
    // no dangling pointer stays installed.
    Installer::SetBridge(&bridge);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(other.QuitRequested());
  }
}

TEST_F(WindowApplicationDelegate, SigtermAsksToQuitAsTheCloseButtonDoes) {
  // Launching comes before the signal, and the handler before Run. Nobody calls
  // TakeTerminateSignal here: the loop itself has to notice SIGTERM.
  delegate.DidFinishLaunching();  // from now on the loop looks for it
  loop.SetEventHandler([&](const Event& event) { (void)delegate.HandleEvent(event); });
  Terminate();
  loop.Run();  // ends with the quit
  EXPECT_EQ(sequences, 1);
  EXPECT_TRUE(bridge.QuitRequested());
}

TEST_F(WindowApplicationDelegate, TheWindowComesToTheFrontUnlessHiddenProcessingOrAnAgentsPortIsAsked) {
  struct Case {
    const char* name;
    int32_t option;
    const char* value;
    bool raised;
  } cases[] = {
      {"no option", Installer::kOptionHiddenProcessing, "", true},
      {"hiddenProcessing 0", Installer::kOptionHiddenProcessing, "0", true},
      {"hiddenProcessing 1", Installer::kOptionHiddenProcessing, "1", false},
      {"hiddenagentcommport 4000", Installer::kOptionHiddenAgentCommPort, "4000", false},
      {"hiddenagentcommport 0", Installer::kOptionHiddenAgentCommPort, "0", true},
  };
  int32_t raised = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Installer::InstallerSetOption(c.value, c.option));
    delegate.DidFinishLaunching();
    // The backend's count is cumulative, so the expected value grows only in the cases that raise:
    // 1, 2, 2, 2 and 3 over the five.
    EXPECT_EQ(backend.Raised(), raised += c.raised ? 1 : 0);
    // Cleared after each case, since a value left behind would decide the next one too.
    ASSERT_TRUE(Installer::InstallerSetOption("", c.option));
  }
}

TEST_F(WindowApplicationDelegate, ADroppedFileIsTheOpenedPath) {
  Event drop;
  drop.kind = Event::kDrop;
  drop.path = "/home/user/Downloads/Gravok II Installer.app";
  EXPECT_TRUE(delegate.HandleEvent(drop));
  EXPECT_EQ(Installer::InstallerGetOption(Installer::kOptionPath), drop.path);
}

TEST_F(WindowApplicationDelegate, AwakeningRaisesTheOpenFilesLimitAndTitlesTheApplicationMenu) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // The soft limit is set to half the hard one, and with a hard limit of 0 or 1 that half would be
  // 0. With 4096 the test lowers it to 2048 and expects 4096 after awakening.
  if (before.rlim_max < 2) GTEST_SKIP() << "the hard limit leaves nothing to raise";
  rlimit lowered = before;
  lowered.rlim_cur = before.rlim_max / 2;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

  Corvanta::Test::TempDir temp;
  const std::string bundle = temp.MakeFolder("Gravok II Installer.app/Contents");
  std::ofstream(bundle + "/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<plist version=\"1.0\"><dict><key>CFBundleName</key>"
                                           "<string>Gravok II</string></dict></plist>\n";
  // A second delegate is needed because the fixture's was built without a bundle path; this one
  // reads its name from the Info.plist written above.
  ApplicationDelegate awake(backend, loop, temp.Join("Gravok II Installer.app"));
  awake.AwakeFromNib();

  rlimit after{};
  // Read before the old limit is restored, and restored before the checks, so that a failed check
  // does not leave the process with a changed limit.
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
  (void)setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(after.rlim_cur, before.rlim_max);
  EXPECT_EQ(awake.BundleName(), "Gravok II");
  // The bundle's name appears in three of the five titles; "Hide Others" and "Show All" do not
  // carry it.
  EXPECT_EQ(awake.ApplicationMenu(),
            (std::vector<std::string>{"About Gravok II", "Hide Gravok II", "Hide Others", "Show All", "Quit Gravok II"}));
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
