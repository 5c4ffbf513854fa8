/*
 * Owns a panel's controls, draws them and routes input to them. Changes are only recorded here: a
 * control marks itself and its sheet, and the layer later asks for ChangedArea, redraws and calls
 * Drawn to clear the marks. Changes to the sheet itself set the dirty flag instead, which makes
 * the layer rebuild the whole sheet. Mouse input goes to the topmost control at the point, or to
 * the one tracking a press, and keys go to the default and cancel buttons or to the focus.
 */
#include "Corvanta/Frontend/Window/Sheet.h"

#include "Corvanta/Frontend/Window/RolloverImageButton.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
#include "SheetsInternal.h"

namespace Corvanta::Frontend::Window {

using Platform::Window::Event;
using Platform::Window::Key;

void SheetControl::SetFrame(const RectI& frame) {
  if (frame == frame_) return;
  frame_ = frame;
  Changed();
}

void SheetControl::SetHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  Changed();
}

// Both marks are needed: the sheet's tells the layer to look, the control's tells which area to
// redraw. A control not yet adopted marks only itself.
void SheetControl::Changed() {
  changed_ = true;
  if (sheet_) sheet_->controlsChanged_ = true;
}

Sheet::Sheet(std::string name, Vector2I size) : name_(std::move(name)), size_(size) {}

// Leaves the layer first, which would otherwise keep a pointer to a sheet that is gone.
Sheet::~Sheet() {
  if (layer_) layer_->End(*this);
}

void Sheet::SetSize(Vector2I size) {
  if (size == size_) return;
  size_ = size;
  dirty_ = true;
}

void Sheet::SetBackground(SkinImagePtr image) {
  background_ = std::move(image);
  dirty_ = true;
}

// The order of adding is the stacking order: Draw paints later controls over earlier ones, and
// ControlAt searches from the back.
void Sheet::Adopt(std::unique_ptr<SheetControl> control) {
  control->sheet_ = this;
  controls_.push_back(std::move(control));
  dirty_ = true;
}

void Sheet::SetFocus(SheetControl* control) {
  if (control == focus_) return;
  SheetControl* before = focus_;
  // A control of another sheet, or one that takes no focus, clears the focus instead. The old and
  // new holders are both marked, as each may look different.
  focus_ = control && control->GetSheet() == this && control->TakesFocus() ? control : nullptr;
  if (before) before->Changed();
  if (focus_) focus_->Changed();
}

void Sheet::Draw(Platform::Draw::Frame& frame, Vector2I origin) {
  const RectI bounds{origin.y, origin.x, origin.y + size_.y, origin.x + size_.x};
  frame.Fill(bounds, kBackgroundColour);
  if (background_) background_->Draw(frame, origin);
  Internal::Outline(frame, bounds, kBorderColour);
  for (const std::unique_ptr<SheetControl>& control : controls_)
    if (!control->IsHidden()) control->Draw(frame, origin);
}

// Covers where changed controls were last drawn and where they are now, in sheet coordinates. A
// control moved from columns 10 to 40 to columns 60 to 90 gives 10 to 90; a hidden one adds just
// its old place, so that it is erased.
RectI Sheet::ChangedArea() const {
  if (!controlsChanged_) return {};
  RectI area;
  const auto add = [&area](const RectI& rect) {
    if (!rect.IsEmpty()) area = area.IsEmpty() ? rect : Union(area, rect);
  };
  for (const std::unique_ptr<SheetControl>& control : controls_) {
    if (!control->changed_) continue;
    add(control->drawn_);
    if (!control->IsHidden()) add(control->DrawnBounds());
  }
  return Intersect(area, {0, 0, size_.y, size_.x});
}

// To be called once the sheet's picture is up to date: the bounds stored here are what the next
// ChangedArea erases.
void Sheet::Drawn() {
  for (const std::unique_ptr<SheetControl>& control : controls_) {
    control->changed_ = false;
    control->drawn_ = control->IsHidden() ? RectI{} : control->DrawnBounds();
  }
  dirty_ = controlsChanged_ = false;
}

SheetControl* Sheet::ControlAt(Vector2I point) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (!(*it)->IsHidden() && Internal::Contains((*it)->Frame(), point)) return it->get();
  return nullptr;
}

void Sheet::HandleEvent(const Event& event, Vector2I point, Platform::Window::Backend& backend) {
  switch (event.kind) {
    case Event::kMouseDown: {
      SheetControl* control = ControlAt(point);
      if (!control) return;
      if (control->TakesFocus()) SetFocus(control);
      if (control->MouseDown(point)) tracking_ = control;
      return;
    }
    case Event::kMouseMove:
      // During a press the other controls get no moves, so none of them shows a rollover.
      if (tracking_) {
        tracking_->MouseDragged(point);
        return;
      }
      for (const std::unique_ptr<SheetControl>& control : controls_)
        if (!control->IsHidden()) control->MouseMoved(point);
      return;
    case Event::kMouseUp: {
      SheetControl* control = tracking_;
      tracking_ = nullptr;
      // Last: the control's action may end the sheet, or let it go.
      if (control) control->MouseUp(point);
      return;
    }
    case Event::kWheel:
      if (SheetControl* control = ControlAt(point)) control->MouseWheel(event.wheelSteps);
      return;
    case Event::kKey:
    case Event::kText: Key(event, backend); return;
    default: return;
  }
}

void Sheet::Key(const Event& event, Platform::Window::Backend& backend) {
  // These two keys stop here even when no button is set for them, so a focused control does not
  // see them.
  if (event.kind == Event::kKey && (event.key == Key::kReturn || event.key == Key::kEscape)) {
    RolloverImageButton* button = event.key == Key::kReturn ? defaultButton_ : cancelButton_;
    if (button) button->PerformClick();  // may end the sheet
    return;
  }
  if (focus_ && !focus_->IsHidden()) focus_->Key(event, backend);
}

}  // namespace Corvanta::Frontend::Window
