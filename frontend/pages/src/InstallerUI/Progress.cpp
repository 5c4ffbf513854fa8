// The engine's progress display on the page: bars, the busy text, hidden widgets and texts.
#include <algorithm>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageHooks.h"
#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Frontend/Resources/Image.h"
#include "Text/MeasureText.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Frontend {
namespace {

// Texts change at most ten times a second unless forced.
constexpr uint64_t kTextThrottleMs = 100;

// How far alignment moves a width of v to the left: all of it, half of it or nothing. Callers take
// the share of the old width minus that of the new one: 100 growing to 140 gives -40 when
// right-aligned, -20 when centred.
int32_t AlignShare(const Widget& widget, int32_t v) {
  return widget.align == kAlignRight ? v : widget.align == kAlignCentre ? v / 2 : 0;
}

// The picture the widget's layout follows.
Image* ReferencePicture(const Widget& widget) {
  // The first picture set wins, whatever state the widget is in, so a text change under the
  // pointer measures the same picture as one at rest.
  for (Image* picture : {widget.image, widget.image_over, widget.image_down, widget.image_onload,
                         widget.image_selected, widget.image_progress, widget.image_disabled})
    if (picture) return picture;
  return nullptr;
}

}  // namespace

void InstallerUI::SetProgressValue(float value, int32_t index) {
  if (Widget* bar = Role(progressBar_, index)) {
    bar->progress_value = value;
    InvalidateWidget(bar);
  }
}

void InstallerUI::SetProgressFraction(float fraction, int32_t index) {
  Widget* bar = Role(progressBar_, index);
  // The negated comparison also turns away a NaN, and an equal value costs no redraw.
  if (!bar || !(fraction > bar->progress_fraction)) return;  // the bar never moves back
  bar->progress_fraction = fraction;
  InvalidateWidget(bar);
}

void InstallerUI::SetBusy(bool busy) {
  if (installingText_) SetWidgetState(installingText_, busy ? kStateBusy : kStateNormal);
}

// Null must stay allowed: PageBridge hands on what FindOwnWidget returned without checking it.
void InstallerUI::HideWidget(Widget* widget) {
  if (!widget) return;
  widget->alpha = 0;
  InvalidateWidget(widget);
}

void InstallerUI::SetWidgetText(Widget* widget, const std::string& value, const std::string& format, bool force) {
  if (!widget) return;
  const uint64_t now = NowMs();
  // A text that comes too early is dropped, not kept for later: after an update at 1000 ms, one at
  // 1060 is lost and one at 1100 passes. A last text that must appear needs force.
  if (!force && now - widget->last_text_update < kTextThrottleMs) return;
  const float size = float(widget->size);
  std::string text = format.empty() ? value : Installer::FormatLocalizedString(format.c_str(), value.c_str());
  if (!text.empty()) {
    const Vector2I extent = Internal::MeasureText(widget->font, text.c_str(), size);
    if (extent.x > widget->maxPixelWidth) {
      const Vector2I maximum{widget->maxPixelWidth - Internal::MeasureText(widget->font, "", size).x, extent.y};
      const PageHooks& hooks = GetPageHooks();
      bool fitted = true;  // without a fitter the text stays whole
      if (widget->type == WidgetType::kPathLabel) {
        if (hooks.fitPathLabel) fitted = hooks.fitPathLabel(maximum, widget->font, size, text);
      } else if (hooks.fitText) {
        fitted = hooks.fitText(maximum, widget->font, size, text, "...");
      }
      // Left before last_text_update is set, so a text that could not be fitted does not hold back
      // the next one.
      if (!fitted) return;  // the old text stays
    }
  }
  widget->label = std::move(text);

  // The layout again: the text where it stands and where it is pressed to, and the picture.
  Image* picture = ReferencePicture(*widget);
  const Vector2I pictureSize = picture ? picture->GetSize() : Vector2I{};
  const Vector2I textSize = Internal::MeasureText(widget->font, widget->label.c_str(), size);
  const Vector2I at = widget->text_offset;
  const Vector2I pressed{at.x + widget->text_depress.x, at.y + widget->text_depress.y};
  // RectI takes top, left, bottom, right, so y stands before x. The unions make the area cover the
  // text at rest, the pressed text and the picture.
  RectI area{at.y, at.x, at.y + textSize.y, at.x + textSize.x};
  area = Union(area, {pressed.y, pressed.x, pressed.y + textSize.y, pressed.x + textSize.x});
  area = Union(area, {widget->position.y, widget->position.x, widget->position.y + pictureSize.y,
                      widget->position.x + pictureSize.x});
  const int32_t width = area.Width();
  const int32_t oldWidth = widget->bounds.Width();
  // draw_rect only widens here. Right-aligned, with 200 to 300 drawn and a new area of 200 to 340,
  // the shift is -40 and the result 160 to 300: the right edge holds.
  if (widget->draw_rect.Width() < width) {
    // An empty draw_rect stands for bounds (see SetWidgetState).
    const int32_t from = widget->draw_rect.IsEmpty() ? oldWidth : widget->draw_rect.Width();
    const int32_t shift = AlignShare(*widget, from) - AlignShare(*widget, width);
    widget->draw_rect = {area.top, area.left + shift, area.bottom, area.right + shift};
  }
  if (oldWidth != width) widget->bounds = area;
  // oldWidth was read before bounds was replaced, so d is the move that keeps the aligned edge or
  // centre. Text and picture places move by the same d, since the next call builds its area from
  // them.
  const int32_t d = AlignShare(*widget, oldWidth) - AlignShare(*widget, widget->bounds.Width());
  if (d != 0) {
    widget->bounds.left += d;
    widget->bounds.right += d;
    widget->text_offset.x += d;
    widget->position.x += d;
  }
  widget->last_text_update = now;
  InvalidateWidget(widget);
}

}  // namespace Corvanta::Frontend
