// Widget: one element of a page, as a plain record. It holds what the page file said about the
// element (texts, targets, positions, colours, the pictures of its visual states, fades, sound
// parameters, slideshow data) and the state the page runtime keeps for it while the page is shown.
// Every decision about a widget is taken by whoever reads it, keyed by its type; the record has
// no behaviour beyond its construction and destruction.
//
// Ownership: the page runtime owns the widgets of its page (InstallerUI.h). An image field holds
// either a picture that the widget's own attributes acquired from the image cache (set through
// AttachImage, which records it) or one it only borrows (set directly: the runtime's slideshow
// texts, slides, current_image). The destructor gives back exactly the recorded pictures, each
// once per acquisition, and no other. `font` and `cursor_mac` are borrowed; `native_control` is
// owned. Main thread only.
#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Resources/Geometry.h"
#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Frontend {

class Cursor;         // View.h
class Font;           // Corvanta/Frontend/Resources/Font.h
class Image;          // Corvanta/Frontend/Resources/Image.h
class InstallerUI;    // InstallerUI.h
class NativeControl;  // View.h

// The element that made the widget; what every reader switches on.
enum class WidgetType : uint32_t {
  kStaticText = 0,
  kVsync = 1,
  kLaunchAppAndQuit = 2,
  kLaunchAppBootstrapAndQuit = 3,
  kLaunchAppAndWait = 4,
  kBeginInstall = 6,
  kInstallAgainButton = 7,
  kPageLink = 8,
  kUrlLink = 9,
  kFileLink = 10,
  kRadioButton = 12,
  kCheckBox = 13,
  kExitButton = 14,
  kProgressBar = 15,
  kProgressText = 16,
  kPercentText = 17,
  kProgressBarReplacement = 18,
  kProgressTextReplacement = 19,
  kPercentTextReplacement = 20,
  kCancelInstall = 21,
  kSoundPlay = 22,
  kSoundStop = 23,
  kSlideshow = 24,
  kSlide = 25,
  kPrevSlide = 26,
  kNextSlide = 27,
  kSlideText = 28,
  kInstallingText = 29,
  kSystemButton = 30,
  kPanel = 31,
  kXofnText = 33,
  kMovie = 34,
  kTextEntry = 35,
  kChooseFolder = 36,
  kBrowseFolder = 37,
  kShowEula = 38,
  kShowEula2 = 39,
  kPathLabel = 40,
};

// Visual states (`state`): each picks the picture of one image field.
constexpr uint32_t kStateNormal = 0;     // image
constexpr uint32_t kStateOver = 1;       // image_over
constexpr uint32_t kStateDown = 2;       // image_down
constexpr uint32_t kStateDisabled = 3;   // image_disabled
constexpr uint32_t kStateOnLoad = 4;     // image_onload
constexpr uint32_t kStateSelected = 5;   // image_selected
constexpr uint32_t kStateSelectedOver = 6;  // image_selected_over
constexpr uint32_t kStateBusy = 7;       // image_conditional
constexpr uint32_t kStateNone = 8;       // not set yet: no picture

// Interaction states (`interaction_state`), worked out from hover, press and selection.
constexpr uint32_t kInteractionNormal = 0;
constexpr uint32_t kInteractionOver = 1;
constexpr uint32_t kInteractionPressed = 2;
constexpr uint32_t kInteractionSelected = 3;
constexpr uint32_t kInteractionSelectedOver = 4;
constexpr uint32_t kInteractionSelectedPressed = 5;
constexpr uint32_t kInteractionDisabled = 6;  // for the life of the page

// `align`.
constexpr uint32_t kAlignLeft = 0;
constexpr uint32_t kAlignCentre = 1;
constexpr uint32_t kAlignRight = 2;

// `command` of a system_button.
constexpr uint32_t kCommandMinimise = 1;
constexpr uint32_t kCommandClose = 2;
constexpr uint32_t kCommandToggleSound = 3;

class Widget : public Installer::Widget {
 public:
  // Every field at its default; creation_time from the frontend clock.
  Widget();
  // Takes native_control out of its runtime's edit-box table and releases it, then gives every
  // recorded picture back (Image::Release).
  ~Widget();
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  // An image attribute: field = the picture, which the caller acquired for this widget (null:
  // none was). The picture is recorded, so that it goes back at destruction even when a later
  // attribute sets the field again.
  void AttachImage(Image*& field, Image* acquired);
  // The pictures recorded, in the order they were attached.
  const std::vector<Image*>& AcquiredImages() const { return acquired_; }

  WidgetType type = WidgetType::kStaticText;
  bool fade_loop = false;
  // A stretch between two '|' is drawn emphasised; the letter after the first '|' is the
  // hotkey letter.
  std::string label;
  int32_t size = 16;  // points
  std::string data;
  std::string options;
  Vector2I text_offset;  // as parsed: an offset; after creation: the text's absolute top-left
  Vector2I position;     // top-left in view coordinates
  RectI bounds;
  // What the current state's picture and text cover; invalidation uses it when not empty.
  RectI draw_rect;
  RectI clip;  // relative to position
  Vector2I text_depress;
  int32_t maxPixelWidth = std::numeric_limits<int32_t>::max();
  uint8_t hotkey = 0;  // upper case; '*' asks for the marked letter
  bool escape = false;
  Font* font = nullptr;  // borrowed from the font cache
  uint32_t color = 0;
  uint32_t color_over = 0;
  uint32_t color_down = 0;
  bool drop_shadow = true;
  uint32_t state = kStateNone;
  Image* image = nullptr;
  Image* image_text = nullptr;
  Image* image_over = nullptr;
  Image* image_down = nullptr;
  Image* image2 = nullptr;
  Image* image_over2 = nullptr;
  Image* image_down2 = nullptr;
  Image* image_disabled = nullptr;
  Image* image_onload = nullptr;
  float fade_start = std::numeric_limits<float>::infinity();     // seconds of page time
  float fade_duration = std::numeric_limits<float>::infinity();  // seconds
  float fade_from = 1.0f;
  float fade_to = 1.0f;
  uint32_t align = kAlignLeft;
  Cursor* cursor_mac = nullptr;  // borrowed from the view that made it
  std::unique_ptr<NativeControl> native_control;  // the edit box of a text_entry
  InstallerUI* native_control_owner = nullptr;    // the runtime whose table holds native_control
  RectI native_control_size;
  bool password_field = false;
  std::string bound_symbol;
  Image* image_selected = nullptr;
  Image* image_selected_over = nullptr;
  bool selected = false;
  Image* image_progress = nullptr;
  float progress_value = 0.0f;
  float progress_fraction = 0.0f;
  uint8_t downloadAlpha = 0;
  Image* image_conditional = nullptr;
  std::string next_page;
  uint32_t interaction_state = kInteractionNormal;
  Image* current_image = nullptr;
  uint32_t text_color = 0;
  bool dirty = false;
  uint8_t alpha = 255;
  int32_t fadein_delay = 0;
  int32_t fadeout_delay = 0;
  int32_t start_volume = 100;
  int32_t volume = 100;
  int32_t end_volume = 100;
  int32_t fadein_duration = 0;
  int32_t fadeout_duration = 0;
  bool loop = false;
  bool play_global = false;
  std::string file;
  Vector2I start_position;
  Vector2I end_position;
  RectI viewport;
  int32_t duration = 0;    // milliseconds
  int32_t vsyncpause = 0;  // milliseconds
  uint64_t creation_time = 0;  // frontend clock, milliseconds
  bool random = false;
  bool redirectAfterInstall = true;
  std::vector<Image*> slides;              // borrowed
  std::map<Image*, Image*> slide_texts;    // borrowed: a slide's picture -> its text picture
  int32_t current_slide = 0;
  float slide_time = 0.0f;     // page time of the last slide change, seconds
  float slide_pacing = 12.0f;  // seconds per slide
  bool conflict_wait = false;
  uint64_t last_text_update = 0;  // frontend clock, milliseconds
  bool loop_slideshow = false;
  uint32_t command = 0;

 private:
  std::vector<Image*> acquired_;
};

}  // namespace Corvanta::Frontend
