/*
 * Sets the fields of one widget from its attributes. ApplyWidgetAttributes binds a handler object
 * to the UI and the widget, and a shared table sends each name to a handler, which expands symbols
 * where its value allows them, reads the value form and writes the field. Attributes take effect
 * in document order, so a later one can overwrite or depend on an earlier one. File handlers
 * return the status of the resolution, while most number handlers accept any text.
 */
#include "PageParser/WidgetAttributes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageParser.h"
#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Frontend/Pages/Widget.h"
#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/String.h"
#include "PageParser/PageNames.h"
#include "PageParser/ValueForms.h"

namespace Corvanta::Frontend::Internal {

using Installer::InstallerStatus;

namespace {

// PL and PV return temporaries, so their c_str() holds only to the end of the full expression; a
// handler that needs the text longer keeps the string in a local.
std::string PL(const char* value) { return Installer::PageLocalization.Expand(value); }
std::string PV(const char* value) { return Installer::PageVisuals.Expand(value); }

// The handlers of one widget's attributes; one per element, on the stack.
struct WidgetAttributes {
  InstallerUI& ui;
  Widget& w;

  InstallerStatus Label(const char* v) {
    w.label = PL(v);
    return InstallerStatus::OK;
  }
  // Text without digits sets 0, whereas Pair keeps the old numbers in that case.
  InstallerStatus Size(const char* v) {
    w.size = ClampCoordinate(ReadInteger(PV(v).c_str()));
    return InstallerStatus::OK;
  }
  InstallerStatus Data(const char* v) {
    w.data = PL(v);
    return InstallerStatus::OK;
  }
  InstallerStatus Options(const char* v) {
    w.options = PL(v);
    return InstallerStatus::OK;
  }
  // The field is a template argument, so every instantiation is an ordinary member function that
  // the table can point to.
  template <Vector2I Widget::*Field>
  InstallerStatus Pair(const char* v) {
    ScanPair(PV(v).c_str(), w.*Field);
    return InstallerStatus::OK;
  }
  // Saturated to 32 bits but not clamped as a coordinate; text without digits stores 0.
  template <int32_t Widget::*Field>
  InstallerStatus Integer(const char* v) {
    w.*Field = ReadInteger(PL(v).c_str());
    return InstallerStatus::OK;
  }
  // Only the word "true" sets the field; "1" clears it.
  template <bool Widget::*Field>
  InstallerStatus FlagTrue(const char* v) {
    w.*Field = ReadFlagTrue(PL(v).c_str());
    return InstallerStatus::OK;
  }
  template <uint32_t Widget::*Field>
  InstallerStatus Colour(const char* v) {
    w.*Field = ReadColour(PL(v).c_str());
    return InstallerStatus::OK;
  }
  // The slot is changed through AttachImage and not by plain assignment, because that is where the
  // widget acquires the picture. A missing file attaches null, so it does not keep an earlier
  // picture.
  template <Image* Widget::*Field>
  InstallerStatus Picture(const char* v) {
    const PageDataFile file = ResolvePageDataFile(PV(v), true);
    w.AttachImage(w.*Field, file.path.empty() ? nullptr : LoadImage(file.path.c_str()));
    return file.status;
  }
  InstallerStatus Viewport(const char* v) {
    // The order is top, left, bottom, right: "1,2,3,4" gives top 1 and left 2. Clip takes left
    // first.
    int32_t values[4] = {w.viewport.top, w.viewport.left, w.viewport.bottom, w.viewport.right};
    (void)ScanCoordinates(PV(v).c_str(), values, 4);
    w.viewport = {values[0], values[1], values[2], values[3]};  // in the order written
    return InstallerStatus::OK;
  }
  InstallerStatus Hotkey(const char* v) {
    const std::string key = PL(v);
    // Only the first byte of the expanded text counts: "next" gives 'N', and empty text gives 0,
    // no key.
    w.hotkey = key.empty() ? 0 : UpperAscii(key[0]);  // '*' stays '*'
    return InstallerStatus::OK;
  }
  InstallerStatus Escape(const char* v) {
    w.escape = ReadFlagNonZero(PL(v).c_str());
    return InstallerStatus::OK;
  }
  InstallerStatus Font(const char* v) {
    const PageDataFile file = ResolvePageDataFile(PL(v), true);
    w.font = file.path.empty() ? nullptr : ResourceCache::FindOrLoadFont(file.path.c_str());
    return file.status;
  }
  // The page is resolved now to check it, but the widget keeps the name and not the path. A page
  // that is refused or not found leaves next_page as it was and returns a status.
  InstallerStatus NextPage(const char* v) {
    // The name the widget will load is the one resolved (and checked).
    const std::string name = PL(v);
    const PageDataFile file = ResolvePageFile(name);
    // A cancelled resolution ends more than this attribute: a running installation is stopped,
    // otherwise the UI goes to the installer page.
    if (file.status.level == InstallerStatus::kCancel) {
      Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
      if (engine.IsInstallRunning())
        engine.Stop();
      else
        (void)LoadPage(ui, "InstallerPage.xml");  // its own failure is not this page's
      return file.status;                          // the widget is not made
    }
    if (!file.path.empty()) w.next_page = name;
    return file.status;
  }
  InstallerStatus Fade(const char* v) {
    // Starts from the current values, so "0.5,2" sets start and duration and keeps both fade
    // levels.
    float values[4] = {w.fade_start, w.fade_duration, w.fade_from, w.fade_to};
    (void)ScanFloats(PV(v).c_str(), values, 4);
    w.fade_start = values[0];
    w.fade_duration = values[1];
    w.fade_from = values[2];
    w.fade_to = values[3];
    return InstallerStatus::OK;
  }
  // The match is exact and case counts: "Left" is an error, though the widget is still left
  // aligned.
  InstallerStatus Align(const char* v) {
    const std::string name = PV(v);
    if (name == "left") {
      w.align = kAlignLeft;
    } else if (name == "center") {
      w.align = kAlignCentre;
    } else if (name == "right") {
      w.align = kAlignRight;
    } else {
      w.align = kAlignLeft;
      return InstallerStatus::MakeError(Installer::FormatLocalizedString(
          "Unrecognized alignment type \"%s\". {ContactTechSupport} (GetAlignmentFromString)", name.c_str()));
    }
    return InstallerStatus::OK;
  }
  InstallerStatus CursorMac(const char* v) {
    const PageDataFile file = ResolvePageDataFile(PL(v), true);
    View* view = ui.GetView();
    // Loading needs the view, so without one the cursor is null even when the file was found.
    w.cursor_mac = view && !file.path.empty() ? view->LoadCursorFromImage(file.path.c_str()) : nullptr;
    return file.status;
  }
  // Accepts cursor_win without effect; left out of the table, it would be reported as an unknown
  // name.
  InstallerStatus Ignored(const char*) { return InstallerStatus::OK; }
  InstallerStatus NativeControlSize(const char* v) {
    RectI& r = w.native_control_size;
    // x, y, width and height; a missing one keeps what the rectangle says of it.
    int32_t values[4] = {r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1};
    (void)ScanCoordinates(PV(v).c_str(), values, 4);
    // Both edges belong to the rectangle, hence the 1 taken off: "10,20,100,30" gives left 10, top
    // 20, right 109, bottom 49. The seed above adds the 1 back, so a missing width or height keeps
    // the size while the rectangle moves.
    r = {values[1], values[0], values[1] + values[3] - 1, values[0] + values[2] - 1};  // inclusive
    return InstallerStatus::OK;
  }
  // Splits at the first '=': "DIR=a=b" binds DIR and gives it "a=b". Without a '=' the whole text
  // is the name and the symbol is set to the empty string. The symbol changes during parsing, for
  // everything that reads InstallerLocalization afterwards.
  InstallerStatus BoundSymbol(const char* v) {
    const std::string text = v;
    const size_t equals = text.find('=');
    w.bound_symbol = text.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
    Installer::InstallerLocalization.Set(w.bound_symbol.c_str(), value.c_str());
    return InstallerStatus::OK;
  }
  InstallerStatus File(const char* v) {
    PageDataFile file = ResolvePageDataFile(PL(v), true);
    w.file = std::move(file.path);
    return file.status;
  }
  InstallerStatus FileOptional(const char* v) {
    const std::string name = PL(v);
    // Resolved without extraction. A missing file is allowed here, so w.file simply becomes empty.
    PageDataFile file = ResolvePageDataFile(name, false);
    w.file = std::move(file.path);
    // Its resolution is its own; only a refused name is reported.
    return LeavesProductData(name) ? file.status : InstallerStatus::OK;
  }
  InstallerStatus Loop(const char* v) {
    w.loop = ReadFlagTrue(PL(v).c_str());
    // With loop written before image, w.loop is set but SetLoop is not called on the picture
    // attached later.
    if (w.image) w.image->SetLoop(w.loop);  // only a picture set before it
    return InstallerStatus::OK;
  }
  InstallerStatus LoopSlideshow(const char* v) {
    w.loop = ReadFlagTrue(PL(v).c_str());
    // The widget's type has to be set before its attributes are applied, or this test fails. The
    // value itself goes to w.loop, the field that loop and loop_slide also write.
    if (w.type == WidgetType::kSlideshow) w.loop_slideshow = true;  // whatever the value
    return InstallerStatus::OK;
  }
  // Text that is no number keeps the current pacing, unlike DownloadAlpha, which falls back to 0.
  InstallerStatus SlidePacing(const char* v) {
    (void)ScanFloats(PL(v).c_str(), &w.slide_pacing, 1);
    return InstallerStatus::OK;
  }
  InstallerStatus DownloadAlpha(const char* v) {
    float alpha = 0.0f;  // not a number: 0
    (void)ScanFloats(PV(v).c_str(), &alpha, 1);
    const float scaled = alpha * 255.0f;
    // strtof also reads "nan" and "inf", and converting a float outside the range of uint8_t is
    // undefined, so NaN is tested and the rest clamped before the cast. The fraction is cut: 0.5
    // gives 127.5 and is stored as 127, while 2 is held at 255.
    w.downloadAlpha = std::isnan(scaled) ? 0 : uint8_t(std::clamp(scaled, 0.0f, 255.0f));
    return InstallerStatus::OK;
  }
  InstallerStatus MaxPixelWidth(const char* v) {
    w.maxPixelWidth = ClampCoordinate(ReadInteger(PV(v).c_str()));
    return InstallerStatus::OK;
  }
  InstallerStatus PlayGlobal(const char* v) {
    w.play_global = ReadFlagNonZero(PL(v).c_str());
    return InstallerStatus::OK;
  }
  // The value is compared as written, without symbols and in any case. An unknown one returns an
  // error and leaves the command unchanged.
  InstallerStatus Command(const char* v) {
    if (String::CompareNoCase(v, "minimize") == 0)
      w.command = kCommandMinimise;
    else if (String::CompareNoCase(v, "close") == 0)
      w.command = kCommandClose;
    else if (String::CompareNoCase(v, "togglesound") == 0)
      w.command = kCommandToggleSound;
    else
      return InstallerStatus::MakeError("Unknown value for system_button command attribute.");
    return InstallerStatus::OK;
  }
  InstallerStatus Clip(const char* v) {
    // Raw: left, top, right, bottom.
    int32_t values[4] = {w.clip.left, w.clip.top, w.clip.right, w.clip.bottom};
    (void)ScanCoordinates(v, values, 4);
    // Reordered from the written form to the rectangle's top, left, bottom, right: "1,2,3,4" gives
    // left 1, top 2, right 3, bottom 4.
    w.clip = {values[1], values[0], values[3], values[2]};
    return InstallerStatus::OK;
  }
  InstallerStatus RedirectAfterInstall(const char* v) {
    // Exactly 1 turns it on; "2" and "true" leave it off.
    w.redirectAfterInstall = ReadInteger(v) == 1;
    return InstallerStatus::OK;
  }
};

using A = WidgetAttributes;
using W = Widget;

// Built on the first call and shared by all widgets, as it holds only names and member pointers.
// Some names share a field, such as image_over and mouse_over; when both are given, the later one
// stands.
const Installer::AttributeParser<A>& Table() {
  static const Installer::AttributeParser<A> table{
      {"label", &A::Label},
      {"size", &A::Size},
      {"data", &A::Data},
      {"options", &A::Options},
      {"position", &A::Pair<&W::position>},
      {"start_position", &A::Pair<&W::start_position>},
      {"end_position", &A::Pair<&W::end_position>},
      {"duration", &A::Integer<&W::duration>},
      {"viewport", &A::Viewport},
      {"text_depress", &A::Pair<&W::text_depress>},
      {"text_offset", &A::Pair<&W::text_offset>},
      {"hotkey", &A::Hotkey},
      {"escape", &A::Escape},
      {"font", &A::Font},
      {"color", &A::Colour<&W::color>},
      {"color_over", &A::Colour<&W::color_over>},
      {"color_down", &A::Colour<&W::color_down>},
      {"image", &A::Picture<&W::image>},
      {"image_over", &A::Picture<&W::image_over>},
      {"mouse_over", &A::Picture<&W::image_over>},
      {"image_down", &A::Picture<&W::image_down>},
      {"mouse_down", &A::Picture<&W::image_down>},
      {"image2", &A::Picture<&W::image2>},
      {"image_over2", &A::Picture<&W::image_over2>},
      {"image_down2", &A::Picture<&W::image_down2>},
      {"image_disabled", &A::Picture<&W::image_disabled>},
      {"image_onload", &A::Picture<&W::image_onload>},
      {"image_selected", &A::Picture<&W::image_selected>},
      {"image_selected_over", &A::Picture<&W::image_selected_over>},
      {"image_progress", &A::Picture<&W::image_progress>},
      {"image_text", &A::Picture<&W::image_text>},
      {"image_conditional", &A::Picture<&W::image_conditional>},
      {"next_page", &A::NextPage},
      {"fade", &A::Fade},
      {"align", &A::Align},
      {"cursor_mac", &A::CursorMac},
      {"cursor_win", &A::Ignored},
      {"native_control_size", &A::NativeControlSize},
      {"password_field", &A::FlagTrue<&W::password_field>},
      {"bound_symbol", &A::BoundSymbol},
      {"file", &A::File},
      {"file_optional", &A::FileOptional},
      {"fadein_delay", &A::Integer<&W::fadein_delay>},
      {"fadeout_delay", &A::Integer<&W::fadeout_delay>},
      {"loop", &A::Loop},
      {"loop_slide", &A::Loop},
      {"loop_slideshow", &A::LoopSlideshow},
      {"random", &A::FlagTrue<&W::random>},
      {"start_volume", &A::Integer<&W::start_volume>},
      {"volume", &A::Integer<&W::volume>},
      {"end_volume", &A::Integer<&W::end_volume>},
      {"fadein_duration", &A::Integer<&W::fadein_duration>},
      {"fadeout_duration", &A::Integer<&W::fadeout_duration>},
      {"vsyncpause", &A::Integer<&W::vsyncpause>},
      {"fade_loop", &A::FlagTrue<&W::fade_loop>},
      {"conflict_wait", &A::FlagTrue<&W::conflict_wait>},
      {"slide_pacing", &A::SlidePacing},
      {"downloadAlpha", &A::DownloadAlpha},
      {"maxPixelWidth", &A::MaxPixelWidth},
      {"play_global", &A::PlayGlobal},
      {"command", &A::Command},
      {"clip", &A::Clip},
      {"redirectAfterInstall", &A::RedirectAfterInstall},
      {"drop_shadow", &A::FlagTrue<&W::drop_shadow>},
  };
  return table;
}

}  // namespace

// The handlers hold references only, so ui and widget must outlive the call, and fields without an
// attribute keep what the caller put there. A cancel from NextPage comes back in the result.
InstallerStatus ApplyWidgetAttributes(InstallerUI& ui, Widget& widget, const char* const* attributes) {
  WidgetAttributes handlers{ui, widget};
  return Table().Parse(handlers, attributes);
}

}  // namespace Corvanta::Frontend::Internal
