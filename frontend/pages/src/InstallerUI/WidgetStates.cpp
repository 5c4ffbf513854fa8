// Widget states: the visual state with its picture and layout, the interaction states that hover,
// press and selection give, the hover sound, the cursor, and the radio buttons' selection.
#include <algorithm>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Frontend/Resources/Image.h"
#include "Text/MeasureText.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Frontend {
namespace {

constexpr int32_t kHoverVolume = 35;

struct InteractionLook {
  uint32_t state;
  uint32_t Widget::*colour;
};
// By interaction state: the visual state and the text colour.
constexpr InteractionLook kLooks[] = {
    {kStateNormal, &Widget::color},         {kStateOver, &Widget::color_over},
    {kStateDown, &Widget::color_down},      {kStateSelected, &Widget::color},
    {kStateSelectedOver, &Widget::color_over}, {kStateDown, &Widget::color_down},
    {kStateDisabled, &Widget::color},
};

Image* PictureOf(const Widget& widget, uint32_t state) {
  switch (state) {
    case kStateNormal: return widget.image;
    case kStateOver: return widget.image_over;
    case kStateDown: return widget.image_down;
    case kStateDisabled: return widget.image_disabled;
    case kStateOnLoad: return widget.image_onload;
    case kStateSelected: return widget.image_selected;
    case kStateSelectedOver: return widget.image_selected_over;
    case kStateBusy: return widget.image_conditional;
    default: return nullptr;
  }
}

// The pictures of a second look (a finished install's cancel button, the muted sound button).
Image* AlternatePictureOf(const Widget& widget, uint32_t state) {
  switch (state) {
    case kStateNormal: return widget.image2;
    case kStateOver: return widget.image_over2;
    case kStateDown: return widget.image_down2;
    default: return nullptr;
  }
}

// What alignment moves a width of v by.
int32_t AlignShare(const Widget& widget, int32_t v) {
  switch (widget.align) {
    case kAlignRight: return v;
    case kAlignCentre: return v / 2;
    default: return 0;
  }
}

bool IsSoundToggle(const Widget& widget) {
  return widget.type == WidgetType::kSystemButton && widget.command == kCommandToggleSound;
}

// Types that never take hover or pressed states.
bool TakesNoHover(WidgetType type) {
  return type == WidgetType::kVsync || type == WidgetType::kSlideshow || type == WidgetType::kSlide ||
         type == WidgetType::kSlideText || type == WidgetType::kXofnText;
}

}  // namespace

void InstallerUI::SetWidgetState(Widget* widget, uint32_t state) {
  if (!widget) return;
  widget->state = state;
  const Vector2I old = widget->current_image ? widget->current_image->GetSize() : Vector2I{};
  Image* picture = PictureOf(*widget, state);
  const bool alternate =
      (widget->type == WidgetType::kCancelInstall && !redirectAfterInstall_ &&
       Installer::TheConditions.IsSet("InstallComplete")) ||
      (IsSoundToggle(*widget) && IsSoundMuted());
  if (alternate)
    if (Image* second = AlternatePictureOf(*widget, state)) picture = second;
  widget->current_image = picture;
  if (!picture) return;  // drawn with its text only; the geometry stays

  const Vector2I size = picture->GetSize();
  int32_t width = size.x;
  const int32_t height = size.y;
  if (widget->type == WidgetType::kRadioButton || widget->type == WidgetType::kCheckBox) {
    const int32_t textWidth = Internal::MeasureText(widget->font, widget->label.c_str(), float(widget->size)).x;
    if (old.x > 0 && old.y > 0) widget->text_offset.x += width - old.x;
    // The text lies right of the box at its absolute place (the parser's): the widget reaches to
    // the end of the text. Counting the text's place as a width, as if it were relative, would
    // make the widget wider by its own x.
    width = std::max(width, widget->text_offset.x - widget->position.x + textWidth);
  }
  const int32_t oldShare = AlignShare(*widget, widget->bounds.Width());
  const int32_t x = widget->position.x;
  const int32_t y = widget->position.y;
  RectI& drawn = widget->draw_rect;
  if (drawn.Width() < width) {
    // An empty draw_rect stands for bounds, as everywhere: measured from nothing, the first
    // picture of a right-aligned widget would be placed a whole width left of the widget.
    const int32_t from = drawn.IsEmpty() ? widget->bounds.Width() : drawn.Width();
    const int32_t shift = AlignShare(*widget, from) - AlignShare(*widget, width);
    drawn = {y, x + shift, y + height, x + width + shift};
  } else if (!drawn.IsEmpty() && y + height > drawn.bottom) {
    // A taller picture of the same width would be redrawn only down to the old height.
    drawn.bottom = y + height;
  }
  if (widget->bounds.Width() != width) widget->bounds = {y, x, y + height, x + width};
  const int32_t d = oldShare - AlignShare(*widget, widget->bounds.Width());
  if (d != 0) {
    // A right-aligned widget keeps its right edge, a centred one its centre.
    widget->bounds.left += d;
    widget->bounds.right += d;
    widget->text_offset.x += d;
    widget->position.x = x + d;
  }
  picture->Restart();
}

void InstallerUI::UpdateWidgetStates(bool, Widget* hovered, bool byKeyboard) {
  const bool free = PendingCommands() == 0;
  for (const std::unique_ptr<Widget>& owned : widgets_) {
    Widget* widget = owned.get();
    const uint32_t current = widget->interaction_state;
    uint32_t next;
    if (current == kInteractionDisabled) {
      next = kInteractionDisabled;
    } else if (widget->selected) {
      next = kInteractionSelected;
      if (widget->type == WidgetType::kCheckBox && widget == hovered && free)
        next = widget == pressedWidget_ ? kInteractionSelectedPressed : kInteractionSelectedOver;
    } else {
      next = kInteractionNormal;
      if (widget == hovered && free && !(IsSoundToggle(*widget) && byKeyboard) && !TakesNoHover(widget->type))
        next = widget == pressedWidget_ ? kInteractionPressed : kInteractionOver;
    }
    if (next == current) continue;

    if (((current == kInteractionNormal) || (current == kInteractionSelected && next != kInteractionSelected)) &&
        PlaysHoverSound(*widget))
      (void)Installer::SoundPlayNamed("Audio\\Hover.wav", false, kHoverVolume);  // a missing sound is no fault
    SetWidgetState(widget, kLooks[next].state);
    widget->text_color = widget->*kLooks[next].colour;
    widget->interaction_state = next;
    InvalidateWidget(widget);
  }
}

bool InstallerUI::PlaysHoverSound(const Widget& widget) const {
  if (widget.type == WidgetType::kSlideshow || widget.type == WidgetType::kPanel) return false;
  // A step button that cannot step makes no sound.
  if (slideshow_ && !slideshow_->loop_slideshow) {
    if (widget.type == WidgetType::kPrevSlide && slideshow_->current_slide == 0) return false;
    if (widget.type == WidgetType::kNextSlide &&
        slideshow_->current_slide == int32_t(slideshow_->slides.size()) - 1)
      return false;
  }
  return true;
}

void InstallerUI::UpdateHover(Vector2I point, bool inside) {
  Widget* hovered = FindWidgetAt(point);
  UpdateWidgetStates(false, hovered, false);
  if (!view_) return;
  if (!inside || IsInstallThreadRunning()) {
    view_->SetArrowCursor();
  } else if (hovered && hovered->cursor_mac) {
    view_->SetCurrentCursor(hovered->cursor_mac);
  } else if (pageCursor_) {
    view_->SetCurrentCursor(pageCursor_);
  } else {
    view_->SetArrowCursor();
  }
}

void InstallerUI::SyncRadioWidgets() {
  for (const std::unique_ptr<Widget>& owned : widgets_) {
    Widget* widget = owned.get();
    if (widget->type != WidgetType::kRadioButton) continue;
    const std::string group = Installer::StringGetField(widget->data.c_str(), '/', 0);
    const std::string option = Installer::StringGetField(widget->data.c_str(), '/', 1);
    // Groups ignore case (the table's look-up); options compare exactly.
    widget->selected = GetRadioSelection(group.c_str()) == option;
    widget->current_image = widget->selected ? widget->image_selected : widget->image;
    InvalidateWidget(widget);
  }
}

bool InstallerUI::IsSoundMuted() const { return Installer::SoundIsMuted(); }

}  // namespace Corvanta::Frontend
