// The application delegate in the program's session on the fake backend: the window comes to the
// front when the run starts, Ctrl-Q during an install only flashes the window, and once the
// install is over the same key ends the run through the quit sequence.
#include <gtest/gtest.h>

#include <memory>

#include "Corvanta/Frontend/Window/WindowSession.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Window/FakeBackend.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::Event;
using Platform::Window::FakeBackend;
using Platform::Window::Key;

TEST(WindowSessionDelegate, CtrlQIsRefusedDuringAnInstallAndEndsTheRunAfterIt) {
  InstallerUI ui;
  auto owned = std::make_unique<FakeBackend>();
  std::string error;
  ASSERT_TRUE(owned->Create("", &error)) << error;
  FakeBackend& backend = *owned;
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  Event quit;
  quit.kind = Event::kKey;
  quit.key = Key::kQuit;
  int frames = 0, sequences = 0, flashesDuringTheInstall = 0;
  WindowSession::Hooks hooks;
  hooks.afterFrame = [&] {
    ++frames;
    if (frames == 1) {
      engine.SetBusy(true);  // an install runs
      backend.Inject(quit);
    } else if (frames == 3) {
      flashesDuringTheInstall = backend.Flashes();
      engine.SetBusy(false);
      backend.Inject(quit);
    }
  };
  {
    WindowSession session(std::move(owned), ui, hooks);
    session.SetQuitSequence([&] { ++sequences; });
    session.Run();
    EXPECT_TRUE(session.QuitRequested());
    EXPECT_EQ(backend.Raised(), 1);  // the session owns the backend
  }
  EXPECT_EQ(flashesDuringTheInstall, 1);
  EXPECT_EQ(sequences, 1);
  EXPECT_GE(frames, 3);
  EXPECT_FALSE(engine.IsStopRequested());
  ui.ClearPage();
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
