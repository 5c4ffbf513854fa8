/*
 * Covers three duties of the bridge: running calls on the main thread, deciding on a quit, and
 * passing sheets to a presenter. Each test builds its own loop on a fake backend. The loop is run
 * where a worker or a timer needs it; the sheets are answered without it.
 */
#include "Corvanta/Frontend/Window/WindowBridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Window/FakeBackend.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::FakeBackend;

void Increment(void* argument) { ++*static_cast<int*>(argument); }

TEST(WindowBridge, AWorkersWaitingCallRunsOnTheMainThreadBeforeItReturns) {
  FakeBackend backend;
  RunLoop loop(backend);
  WindowBridge bridge(loop, {});
  int count = 0;
  int seen = -1;
  std::thread worker([&] {
    bridge.RunOnMainThread(Increment, &count, true);
    // Read on the worker straight after the waiting call: had it not waited, this could still be
    // 0, and -1 would mean the worker never got here.
    seen = count;
    loop.Stop();
  });
  loop.Run();
  worker.join();
  EXPECT_EQ(seen, 1);
  // The loop has ended by now, so a call that was queued and waited for would never return.
  bridge.RunOnMainThread(Increment, &count, true);  // the main thread: inline
  EXPECT_EQ(count, 2);
}

TEST(WindowBridge, QuitIsRefusedWhileAnInstallRunsAndRunsTheSequenceOnceOtherwise) {
  FakeBackend backend;
  RunLoop loop(backend);
  WindowBridge bridge(loop, {});
  int sequences = 0;
  bridge.SetQuitSequence([&] { ++sequences; });
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  engine.SetBusy(true);
  bridge.RequestQuit();
  engine.SetBusy(false);
  EXPECT_EQ(sequences, 0);
  EXPECT_FALSE(bridge.QuitRequested());

  // The loop ends on the quit: a timer that would run forever asks for it.
  loop.AddTimer(1000000 / 60, RunLoop::Mode::kDefault, [&] { bridge.RequestQuit(); });
  // The run returns only because the timer's request is accepted. The request after it adds
  // nothing, so the count stays at 1.
  loop.Run();
  bridge.RequestQuit();
  EXPECT_EQ(sequences, 1);
  EXPECT_TRUE(bridge.QuitRequested());
}

TEST(WindowBridge, SheetsAreAnsweredByThePresenter) {
  FakeBackend backend;
  RunLoop loop(backend);
  ScriptedPresenter presenter({{1}, {std::string("/opt/Game")}});
  WindowBridge::Options options;
  options.presenter = &presenter;
  WindowBridge bridge(loop, options);
  // Static, because the callbacks below capture nothing and could not reach ordinary locals.
  static int32_t licence = 0;
  static std::string folder;
  bridge.ShowRtfSheet("Data\\Licence.rtf", "{Agree}", "{Decline}", [](int32_t button) { licence = button; }, false);
  bridge.ShowPathSheet("/opt/Other", "Game", "", 0, 0,
                       [](const char* picked, const char*, bool) { folder = picked ? picked : "(cancelled)"; });
  EXPECT_EQ(licence, 1);
  EXPECT_EQ(folder, "/opt/Game");
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
