#include "Corvanta/Frontend/Window/InstallerView.h"

#include "Corvanta/Frontend/Window/Hotkeys.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "InstallerView/ApplicationActivity.h"

namespace Corvanta::Frontend::Window {

using Platform::Window::Event;

InstallerView::InstallerView(Platform::Window::Backend& backend, WindowView& view, InstallerUI& ui)
    : InstallerView(backend, view, ui, [&ui](Widget& widget) { return ui.ExecuteWidgetCommand(widget); }) {}

InstallerView::InstallerView(Platform::Window::Backend& backend, WindowView& view, InstallerUI& ui, CommandRunner run)
    : backend_(backend), view_(view), ui_(ui), run_(std::move(run)) {}

void InstallerView::HandleEvent(const Event& event) {
  FollowApplicationActivity(event);
  switch (event.kind) {
    case Event::kMouseDown: MouseDown(event); break;
    case Event::kMouseUp: MouseUp(event); break;
    case Event::kKey:
    case Event::kText: Key(event); break;
    case Event::kExposed: view_.Present(view_.GetFrame().Bounds()); break;
    case Event::kClose: Installer::InstallerRequestQuit(); break;
    default: break;  // hover and focus are the tick's
  }
}

void InstallerView::Frame() {
  (void)ui_.Tick();
  composed_.clear();
  if (!ui_.ComposeFrame(&composed_) || composed_.empty()) return;
  RectI box = composed_.front();
  for (const RectI& rect : composed_) box = Platform::Draw::Union(box, rect);
  if (!box.IsEmpty()) view_.Present(box);
}

void InstallerView::MouseDown(const Event& event) {
  if (event.timeMs < view_.EventAllowedMs()) return;  // made before this page appeared
  mouseIsDown_ = true;
  Widget* widget = ui_.FindWidgetAt(event.point);
  const bool alreadyPressed = widget && widget == ui_.GetPressedWidget();
  ui_.SetPressedWidget(widget);
  if (!alreadyPressed) ui_.UpdateWidgetStates(true, widget, false);
}

void InstallerView::MouseUp(const Event& event) {
  if (event.timeMs < view_.EventAllowedMs()) return;
  mouseIsDown_ = false;
  // Where the mouse is now, as the press was judged by where it went down.
  Widget* widget = ui_.FindWidgetAt(backend_.MousePosition());
  if (widget && widget == ui_.GetPressedWidget()) {
    const uint64_t page = ui_.ClearCount();
    (void)run_(*widget);  // the mouse handler refreshes whatever the answer
    ui_.SetPressedWidget(nullptr);
    // A command that changed the page took the widget with it.
    ui_.UpdateWidgetStates(false, ui_.ClearCount() == page ? widget : nullptr, false);
    return;
  }
  ui_.SetPressedWidget(nullptr);  // released elsewhere: cancelled
}

void InstallerView::Key(const Event& event) {
  Widget* widget = ui_.FindWidgetByHotkey(HotkeyCharacter(event));
  if (!widget) return;
  const uint64_t page = ui_.ClearCount();
  if (run_(*widget)) ui_.UpdateWidgetStates(false, ui_.ClearCount() == page ? widget : nullptr, true);
}

}  // namespace Corvanta::Frontend::Window
