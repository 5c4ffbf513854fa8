// A run of the installer with a window: the backend's window, the run loop of the main thread, the
// page runtime's view on the window, the installer view ticked by the loop's 60 Hz timer, and the
// window's bridge with the page bridge over it, whose sheets (error, disc, licence, folder,
// progress) hang over the page on the session's sheet layer. The session installs the view in the
// runtime and the page bridge as the engine's bridge, and takes both out again when it goes. The
// program runs start-up, the automatic install and Run between; a benchmark or a test runs the
// same session on its own backend.
//
// The runtime is borrowed. Main thread only, but for what the bridge lets other threads call.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageBridge.h"
#include "Corvanta/Frontend/Window/ApplicationDelegate.h"
#include "Corvanta/Frontend/Window/InstallerView.h"
#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Frontend/Window/WindowView.h"
#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Frontend::Window {

class WindowSession {
 public:
  // The page's frame: the loop's timer of the default mode.
  static constexpr uint32_t kFrameIntervalUs = 1000000 / 60;
  // The window's size when the first page has no backdrop to give it one.
  static constexpr Vector2I kDefaultSize{640, 480};

  // What the tests' build of the program looks at; every hook may be empty.
  struct Hooks {
    std::function<void()> beforeFrame;  // before each tick of the page's timer
    std::function<void()> afterFrame;   // after it
    std::function<void(Widget& widget)> beforeCommand;  // a click or a hotkey is about to run it
    std::function<void()> afterCommand;  // it has run (the widget may have gone with its page)
  };

  // The window on the desktop's display: null, and *error saying why, when no display is named
  // (DISPLAY and WAYLAND_DISPLAY empty) or SDL's video does not start there.
  static std::unique_ptr<WindowSession> Open(InstallerUI& ui, std::string* error, Hooks hooks = {});
  // On a backend whose window is made (Backend::Create has succeeded).
  WindowSession(std::unique_ptr<Platform::Window::Backend> backend, InstallerUI& ui, Hooks hooks = {});
  // The engine's bridge and the runtime's view taken out; then the loop closed.
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Run by the bridge's RequestQuit (once, on the main thread) before the loop ends.
  void SetQuitSequence(std::function<void()> sequence) { bridge_.SetQuitSequence(std::move(sequence)); }
  // Runs the loop until a quit is asked for (InstallerRequestQuit: an exit button, the window's
  // close button, Ctrl-Q or Ctrl-W, SIGTERM, the end of an automatic install); at once when one was
  // asked for before. The window comes to the front first, unless hidden processing is asked for.
  void Run();
  bool QuitRequested() const { return bridge_.QuitRequested(); }
  // Once the session's loop will not run again: what is posted runs, and later posts run at once
  // where they are made, as without a loop.
  void Close() { loop_.Close(); }

  Platform::Window::Backend& Backend() { return *backend_; }
  RunLoop& Loop() { return loop_; }
  WindowView& View() { return view_; }
  SheetLayer& Sheets() { return sheets_; }
  InstallerView& Input() { return input_; }
  WindowBridge& Bridge() { return bridge_; }
  InstallerUI& Runtime() { return ui_; }
  ApplicationDelegate& Delegate() { return delegate_; }

 private:
  void Frame();

  std::unique_ptr<Platform::Window::Backend> backend_;
  InstallerUI& ui_;
  Hooks hooks_;
  RunLoop loop_;
  WindowView view_;
  SheetLayer sheets_;  // over the page: input goes to them while one is up
  InstallerView input_;
  WindowBridge bridge_;
  PageBridge pages_;
  ApplicationDelegate delegate_;  // the window's events go to it before the view
  int32_t frameTimer_ = 0;
};

}  // namespace Corvanta::Frontend::Window
