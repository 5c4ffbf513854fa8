#include "Corvanta/Frontend/Window/WindowSession.h"

#include <gtest/gtest.h>

#include <memory>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Platform/Window/FakeBackend.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::Event;
using Platform::Window::FakeBackend;

std::unique_ptr<FakeBackend> MadeBackend() {
  auto backend = std::make_unique<FakeBackend>();
  std::string error;
  EXPECT_TRUE(backend->Create("", &error)) << error;
  return backend;
}

Event Mouse(Event::Kind kind, Vector2I point) {
  Event event;
  event.kind = kind;
  event.point = point;
  return event;
}

// The program's session on the fake backend: a page without a backdrop, whose exit button is
// clicked.
TEST(WindowSession, AClickedExitButtonRunsTheQuitSequenceAndEndsTheRun) {
  InstallerUI ui;
  auto owned = MadeBackend();
  FakeBackend& backend = *owned;
  int frames = 0, commands = 0, afterCommands = 0, sequences = 0;
  WindowSession::Hooks hooks;
  // The click comes once the page has been shown.
  hooks.afterFrame = [&] {
    if (++frames != 2) return;
    backend.MoveMouse({20, 20});
    backend.Inject(Mouse(Event::kMouseDown, {20, 20}));
    backend.Inject(Mouse(Event::kMouseUp, {20, 20}));
  };
  hooks.beforeCommand = [&](Widget& widget) { commands += widget.type == WidgetType::kExitButton; };
  hooks.afterCommand = [&] { ++afterCommands; };
  {
    WindowSession session(std::move(owned), ui, hooks);
    // The engine reaches the page bridge, and through it the window's bridge.
    auto* pages = dynamic_cast<PageBridge*>(&Installer::GetBridge());
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(&pages->Inner(), &session.Bridge());
    EXPECT_EQ(ui.GetView(), &session.View());
    session.SetQuitSequence([&] { ++sequences; });

    auto exit = std::make_unique<Widget>();
    exit->type = WidgetType::kExitButton;
    exit->bounds = {10, 10, 50, 30};
    exit->position = {10, 10};
    ui.AddWidget(std::move(exit));
    ui.SetCurrentPage("Exit.xml");
    session.Run();

    EXPECT_TRUE(session.QuitRequested());
    EXPECT_EQ(sequences, 1);
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(afterCommands, 1);
    // The page without a backdrop took the default size at the first frame, centred once.
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(backend.Size(), WindowSession::kDefaultSize);
    EXPECT_EQ(backend.Centred(), 1);
    session.Run();  // a quit asked for already: at once
  }
  // The session took its bridge and view out.
  EXPECT_EQ(dynamic_cast<PageBridge*>(&Installer::GetBridge()), nullptr);
  EXPECT_EQ(ui.GetView(), nullptr);
  ui.ClearPage();
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
