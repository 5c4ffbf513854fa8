// Which widgets take part in hits and hotkeys, their hit rectangles, the search by point, key and
// rectangle, and invalidation through overlaps.
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include <algorithm>
#include <cstdint>

#include "Corvanta/String.h"

namespace Corvanta::Frontend {
namespace {
constexpr uint8_t kEscape = 27;
// Below this opacity a widget is invisible to clicks and keys, however it is drawn.
constexpr uint8_t kMinInteractiveAlpha = 32;

bool Overlap(const RectI& a, const RectI& b) {
  return std::max(a.top, b.top) < std::min(a.bottom, b.bottom) && std::max(a.left, b.left) < std::min(a.right, b.right);
}
}  // namespace

bool InstallerUI::IsInteractive(const Widget& widget) {
  if (widget.alpha < kMinInteractiveAlpha) return false;
  switch (widget.type) {
    case WidgetType::kStaticText:
    case WidgetType::kVsync:
    case WidgetType::kProgressBar:
    case WidgetType::kProgressText:
    case WidgetType::kPercentText:
    case WidgetType::kSoundPlay:
    case WidgetType::kSoundStop:
    case WidgetType::kSlideshow:
    case WidgetType::kSlide:
    case WidgetType::kSlideText:
    case WidgetType::kInstallingText:
    case WidgetType::kXofnText:
    case WidgetType::kMovie:
    case WidgetType::kTextEntry:
    case WidgetType::kPathLabel:
      return false;
    case WidgetType::kRadioButton:
      return !widget.selected;  // the chosen option is not clicked again
    default:
      return true;
  }
}

RectI InstallerUI::HitRect(const Widget& widget) {
  if (!widget.clip.IsEmpty())
    return {widget.clip.top + widget.bounds.top, widget.clip.left + widget.bounds.left,
            widget.clip.bottom + widget.bounds.top, widget.clip.right + widget.bounds.left};
  return widget.draw_rect.IsEmpty() ? widget.bounds : widget.draw_rect;
}

size_t InstallerUI::FindWidgetsInRect(const RectI& r, std::vector<Widget*>& found) const {
  const size_t before = found.size();
  for (const std::unique_ptr<Widget>& widget : widgets_)
    if (Overlap(HitRect(*widget), r)) found.push_back(widget.get());
  return found.size() - before;
}

Widget* InstallerUI::FindWidgetAt(Vector2I point) const {
  std::vector<Widget*> found;
  // The point as a rectangle; the last pixel column and row of the page have no point after them.
  const RectI at{point.y, point.x, point.y + (point.y < INT32_MAX ? 1 : 0), point.x + (point.x < INT32_MAX ? 1 : 0)};
  FindWidgetsInRect(at, found);
  for (auto it = found.rbegin(); it != found.rend(); ++it)
    if (IsInteractive(**it)) return *it;  // the topmost: drawn last
  return nullptr;
}

Widget* InstallerUI::FindWidgetByHotkey(uint8_t character) const {
  if (character == 0) return nullptr;
  if (character == kEscape) {
    for (const std::unique_ptr<Widget>& widget : widgets_)
      if (IsInteractive(*widget) && widget->escape) return widget.get();
    return nullptr;
  }
  // ASCII letters fold; bytes of 128 and more stand as they are.
  const uint8_t key = uint8_t(String::FoldUpper(char(character)));
  for (const std::unique_ptr<Widget>& widget : widgets_)
    if (IsInteractive(*widget) && widget->hotkey == key) return widget.get();
  return nullptr;
}

void InstallerUI::InvalidateWidget(Widget* widget) {
  if (!widget) return;
  // A work list, not recursion: a long chain of overlapping widgets cannot exhaust the stack.
  widget->dirty = true;
  std::vector<Widget*> work{widget};
  std::vector<Widget*> found;
  while (!work.empty()) {
    Widget* next = work.back();
    work.pop_back();
    found.clear();
    FindWidgetsInRect(next->draw_rect.IsEmpty() ? next->bounds : next->draw_rect, found);
    for (Widget* other : found) {
      if (other->dirty) continue;
      other->dirty = true;
      work.push_back(other);
    }
  }
}

}  // namespace Corvanta::Frontend
