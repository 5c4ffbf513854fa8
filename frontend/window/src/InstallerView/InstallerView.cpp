#include "Corvanta/Frontend/Window/InstallerView.h"

#include <cstdint>

#include "Corvanta/Frontend/Window/Hotkeys.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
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
  if (sheets_ && sheets_->HandleEvent(event)) return;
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
  UpdateHover();
  if (!ui_.Tick()) return;  // a page loaded, a refused frame or the progress sheet: nothing drawn
  composed_.clear();
  // A frame the install's limiter refused composes nothing and leaves every dirty widget dirty.
  if (!ui_.ComposeFrame(&composed_)) return;
  RectI box;
  for (const RectI& rect : composed_)
    if (!rect.IsEmpty()) box = box.IsEmpty() ? rect : Platform::Draw::Union(box, rect);
  // Each rectangle, not the box: between them the frame still shows the sheets.
  if (sheets_)
    for (const RectI& rect : composed_) sheets_->PageComposed(rect);
  if (!box.IsEmpty()) view_.Present(box);
}

void InstallerView::UpdateHover() {
  if (!backend_.HasInputFocus() || (sheets_ && sheets_->HasSheets())) {
    // Another window has the keys, or a sheet has the input: nothing is hovered and the arrow
    // shows.
    ui_.UpdateHover({INT32_MIN, INT32_MIN}, false);
    return;
  }
  const Vector2I point = backend_.MousePosition();
  const RectI window = view_.GetFrame().Bounds();
  const bool overWindow =
      point.x >= window.left && point.x < window.right && point.y >= window.top && point.y < window.bottom;
  // The page's mask marks where the page is not: the arrow shows there, while a widget under the
  // point still takes its hover.
  ui_.UpdateHover(point, overWindow && !ui_.HitMaskContains(point.x, point.y));
}

void InstallerView::MouseDown(const Event& event) {
  if (event.timeMs < view_.EventAllowedMs()) return;  // made before this page appeared
  if (FocusFieldAt(event.point)) return;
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
  if (FieldKey(event)) return;  // the field has the keys, as the platform's field editor would
  Widget* widget = ui_.FindWidgetByHotkey(HotkeyCharacter(event));
  if (!widget) return;
  const uint64_t page = ui_.ClearCount();
  if (run_(*widget)) ui_.UpdateWidgetStates(false, ui_.ClearCount() == page ? widget : nullptr, true);
}

}  // namespace Corvanta::Frontend::Window
