// CreateWidgetOfType: one widget element becomes a widget of the page, with its text placed, its
// bounds, its hotkey checked and slides, check boxes and radio buttons wired up.
#include <algorithm>
#include <memory>
#include <string>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageHooks.h"
#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "PageParser/InstallerPageParser.h"
#include "PageParser/PageNames.h"
#include "PageParser/ValueForms.h"
#include "PageParser/WidgetAttributes.h"
#include "Text/MeasureText.h"

namespace Corvanta::Frontend {

using Installer::FormatString;
using Installer::InstallerStatus;

namespace {

// The picture the widget's text and bounds are laid out on.
Image* SizingPicture(const Widget& w) {
  for (Image* picture : {w.image, w.image_over, w.image_down, w.image_onload, w.image_selected, w.image_progress})
    if (picture) return picture;
  return w.image_disabled;
}

// The hotkey from the letter after the label's first '|': merged ERRORs for a letter that
// differs from the hotkey given and for a hotkey another widget of the page has.
void CheckHotkey(const InstallerUI& ui, Widget& w, InstallerStatus& result) {
  const size_t bar = w.label.find('|');
  if (bar == std::string::npos) return;
  const char marked[2] = {w.label.c_str()[bar + 1], '\0'};
  const uint8_t letter = Internal::UpperAscii(marked[0]);
  if (w.hotkey == '*') {
    w.hotkey = letter;
  } else if (letter != w.hotkey) {
    const char given[2] = {char(w.hotkey), '\0'};
    result.Merge(InstallerStatus::MakeError(FormatString(
        "Inconsistent hotkey for \"%s\": labeled as '%.1s', XML hotkeyed as '%.1s'. "
        "(InstallerPageParser::CreateWidgetOfType)",
        w.label.c_str(), marked, given)));
  }
  if (const Widget* other = ui.FindWidgetByHotkey(w.hotkey)) {
    const char key[2] = {char(w.hotkey), '\0'};
    result.Merge(InstallerStatus::MakeError(
        FormatString("Hotkey '%.1s' used multiple times ('%s' and '%s'). (InstallerPageParser::CreateWidgetOfType)",
                     key, other->label.c_str(), w.label.c_str())));
  }
}

// The label shortened to maxPixelWidth; its extent afterwards.
Vector2I FitLabel(Widget& w) {
  const float size = float(w.size);
  Vector2I extent = Internal::MeasureText(w.font, w.label.c_str(), size);
  if (extent.x <= w.maxPixelWidth) return extent;
  // The room is what the text may take beside the fixed margin of every text.
  const Vector2I maximum{w.maxPixelWidth - Internal::MeasureText(w.font, "", size).x, extent.y};
  const PageHooks& hooks = GetPageHooks();
  if (w.type == WidgetType::kPathLabel) {
    if (hooks.fitPathLabel) (void)hooks.fitPathLabel(maximum, w.font, size, w.label);  // unfitted: as it was
  } else if (hooks.fitText) {
    (void)hooks.fitText(maximum, w.font, size, w.label, "...");
  }
  return Internal::MeasureText(w.font, w.label.c_str(), size);
}

// Where the text goes, the bounds and the alignment.
void LayOut(Widget& w, Image* sizing, Vector2I text) {
  const int32_t x = w.position.x;
  const int32_t y = w.position.y;
  const Vector2I picture = sizing ? sizing->GetSize() : Vector2I{};
  const int32_t tw = text.x;
  const int32_t th = text.y;
  Vector2I origin{x + w.text_offset.x, y + w.text_offset.y};
  if (sizing && (w.type == WidgetType::kRadioButton || w.type == WidgetType::kCheckBox))
    origin = {origin.x + picture.x, origin.y + (picture.y - th) / 2};  // right of the box
  else if (sizing)
    origin = {origin.x + picture.x / 2 - tw / 2, origin.y + picture.y / 2 - th / 2};  // centred on it
  w.text_offset = origin;

  if (!w.native_control_size.IsEmpty()) {
    w.bounds = w.native_control_size;
  } else {
    const Vector2I pressed{origin.x + w.text_depress.x, origin.y + w.text_depress.y};
    w.bounds = {std::min({y, origin.y, pressed.y}), std::min({x, origin.x, pressed.x}),
                std::max({y + picture.y, origin.y + th, pressed.y + th}),
                std::max({x + picture.x, origin.x + tw, pressed.x + tw})};
  }
  if (w.type == WidgetType::kXofnText) w.bounds.right = w.bounds.left + 1;

  // The x of the page is the left edge, the centre or the right edge.
  const int32_t width = w.bounds.Width();
  const int32_t shift = w.align == kAlignRight ? width : w.align == kAlignCentre ? width / 2 : 0;
  w.bounds.left -= shift;
  w.bounds.right -= shift;
  w.text_offset.x -= shift;
  w.position.x -= shift;
}

}  // namespace

InstallerStatus InstallerPageParser::CreateWidgetOfType(WidgetType type, const char** attributes) {
  if (IsGated()) return InstallerStatus::OK;
  // Owned until the page takes it: a widget that is not added goes, and its pictures go back.
  auto widget = std::make_unique<Widget>();
  Widget& w = *widget;
  w.type = type;
  w.font = pageFont_;
  w.color = pageColor_;
  w.color_over = pageColorOver_;
  w.color_down = pageColorDown_;

  InstallerStatus result = Internal::ApplyWidgetAttributes(ui_, w, attributes);
  if (result.level >= InstallerStatus::kError) return result;
  Image* sizing = SizingPicture(w);

  if (type == WidgetType::kSlide) {
    if (!w.image) return InstallerStatus::MakeError("Slide tags must have an image attribute.");
    Widget* slideshow = OpenSlideshow();  // null too when a load inside the attributes cleared its page
    if (!slideshow) return InstallerStatus::MakeError("Slide tags must exist in a slideshow tag.");
    slideshow->slides.push_back(w.image);
    if (w.image_text) slideshow->slide_texts.emplace(w.image, w.image_text);  // the first text stays
    ui_.AddSlideWidget(std::move(widget));
    return result;
  }

  if (type == WidgetType::kPageLink && !w.data.empty()) {
    // The page it will show: a name that would leave the data, or is found nowhere, goes.
    const Internal::PageDataFile page = Internal::ResolvePageFile(w.data);
    if (page.path.empty()) {
      w.data.clear();
      result.Merge(page.status);
      if (result.level >= InstallerStatus::kError) return result;
    }
  }

  w.position = {w.position.x + offset_.x, w.position.y + offset_.y};
  CheckHotkey(ui_, w, result);
  LayOut(w, sizing, FitLabel(w));

  switch (type) {
    case WidgetType::kSlideshow:
      if (!w.image) {
        SetOpenSlideshow(nullptr);  // the failed one is deleted: later slides have no slideshow
        return InstallerStatus::MakeError("Slideshow tag must have an image attribute.");
      }
      SetOpenSlideshow(&w);
      w.current_slide = 0;
      w.current_image = w.image;
      w.slides.push_back(w.image);
      w.slide_time = 0.0f;
      if (w.image_text) w.slide_texts.emplace(w.image, w.image_text);
      break;
    case WidgetType::kCheckBox: {
      const std::string group = Installer::StringGetField(w.data.c_str(), '/', 0);
      const std::string condition = Installer::StringGetField(w.data.c_str(), '/', 1);
      if (group.empty())
        return InstallerStatus::MakeError(FormatString("Check box \"%s\" has no group", w.label.c_str()));
      if (condition.empty())
        return InstallerStatus::MakeError(FormatString("Check box \"%s\" has no option", w.label.c_str()));
      w.selected = Installer::TheConditions.IsSet(condition.c_str());
      break;
    }
    case WidgetType::kRadioButton: {
      const std::string group = Installer::StringGetField(w.data.c_str(), '/', 0);
      const std::string option = Installer::StringGetField(w.data.c_str(), '/', 1);
      if (group.empty())
        return InstallerStatus::MakeError(FormatString("Radio button \"%s\" has no group", w.label.c_str()));
      if (option.empty())
        return InstallerStatus::MakeError(FormatString("Radio button \"%s\" has no option", w.label.c_str()));
      // The first button of a group marked this way becomes its choice.
      if (!Installer::StringGetField(w.data.c_str(), '/', 2).empty() && ui_.GetRadioSelection(group.c_str()).empty())
        ui_.SetRadioSelection(group.c_str(), option.c_str());
      break;
    }
    default:
      break;
  }
  ui_.AddWidget(std::move(widget));
  return result;
}

}  // namespace Corvanta::Frontend
