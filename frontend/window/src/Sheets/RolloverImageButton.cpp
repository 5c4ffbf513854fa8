/*
 * Draws a push button from a set of images, or as a plain face when it has none, with a centred
 * title on top. Its look is not stored: Shown derives it from the enabled, pressed, inside and
 * active flags, which the mouse methods and setters change. The sheet passes mouse events in, and
 * a press released inside ends in PerformClick, the same way in that the sheet uses for Return and
 * Escape.
 */
#include "Corvanta/Frontend/Window/RolloverImageButton.h"

#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Frontend/Window/SheetText.h"
#include "SheetsInternal.h"

namespace Corvanta::Frontend::Window {

namespace {
constexpr uint32_t kPlainFace = 0xFFF8F8F8;
constexpr uint32_t kPlainPressed = 0xFFC8D8F0;
constexpr uint32_t kPlainRollover = 0xFFFFFFFF;
constexpr uint32_t kPlainBorder = 0xFF707070;
}  // namespace

RolloverImageButton::RolloverImageButton(const RectI& frame, std::string title)
    : SheetControl(frame), title_(std::move(title)) {}

void RolloverImageButton::SetNormalImage(SkinImagePtr normal, SkinImagePtr rollover, SkinImagePtr clicked,
                                         SkinImagePtr disabled) {
  images_ = {std::move(normal), std::move(rollover), std::move(clicked), std::move(disabled)};
  FitToContent();
  Changed();
}

void RolloverImageButton::SetImages(const ButtonImageGroup& images) {
  SetNormalImage(images.normal, images.rollover, images.clicked, images.disabled);
}

// One image of any state is enough to give up the plain face; a state without its own image then
// shows just the title.
bool RolloverImageButton::HasImages() const {
  return images_.normal || images_.rollover || images_.clicked || images_.disabled;
}

// The normal image alone sets the size, and the top left corner stays put. Without a normal image
// the frame is left as it was.
void RolloverImageButton::FitToContent() {
  if (!images_.normal) return;
  const RectI frame = Frame();
  const Vector2I size = images_.normal->Size();
  SetFrame({frame.top, frame.left, frame.top + size.y, frame.left + size.x});
}

void RolloverImageButton::SetTitle(std::string title) {
  title_ = std::move(title);
  Changed();
}

void RolloverImageButton::PerformClick() {
  if (!enabled_ || IsHidden() || !action_) return;
  std::function<void()> action = action_;  // the action may replace it, or let the button go
  action();
}

void RolloverImageButton::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // A press under way is forgotten, so its release does not click even if the button is enabled
  // again before then.
  if (!enabled) pressed_ = false;
  Changed();
}

void RolloverImageButton::SetActive(bool active) {
  active_ = active;
  Changed();
}

// The order matters: disabled wins over the mouse. A press dragged outside looks normal, and
// becomes clicked again when it comes back; rollover needs an active button with no press.
RolloverImageButton::State RolloverImageButton::Shown() const {
  if (!enabled_) return State::kDisabled;
  if (pressed_ && inside_) return State::kClicked;
  if (!pressed_ && inside_ && active_) return State::kRollover;
  return State::kNormal;
}

const SkinImage* RolloverImageButton::ShownImage() const {
  switch (Shown()) {
    case State::kDisabled: return images_.disabled.get();
    case State::kClicked: return images_.clicked.get();
    case State::kRollover: return images_.rollover.get();
    case State::kNormal: return images_.normal.get();
  }
  return nullptr;
}

void RolloverImageButton::DrawPlain(Platform::Draw::Frame& frame, const RectI& rect) const {
  const State state = Shown();
  const uint32_t face = state == State::kClicked ? kPlainPressed : state == State::kRollover ? kPlainRollover : kPlainFace;
  frame.Fill(rect, face);
  Internal::Outline(frame, rect, kPlainBorder);
}

// Images are drawn at their own size and not cut to the frame, so the sheet needs this larger area
// to repaint or erase all of one. Empty rectangles are kept out of the union.
RectI RolloverImageButton::DrawnBounds() const {
  const SkinImage* image = HasImages() ? ShownImage() : nullptr;
  if (!image) return Frame();
  const RectI drawn{Frame().top, Frame().left, Frame().top + image->Size().y, Frame().left + image->Size().x};
  return drawn.IsEmpty() ? Frame() : Frame().IsEmpty() ? drawn : Union(Frame(), drawn);
}

void RolloverImageButton::Draw(Platform::Draw::Frame& frame, Vector2I origin) {
  const RectI rect = Internal::Offset(Frame(), origin);
  if (HasImages()) {
    if (const SkinImage* image = ShownImage()) image->Draw(frame, {rect.left, rect.top});
  } else {
    DrawPlain(frame, rect);
  }
  if (title_.empty()) return;
  const RectI saved = frame.Clip();
  // The title, unlike the image, is cut to the frame; one wider than the button loses both ends
  // equally, as it stays centred.
  frame.SetClip(Intersect(rect, saved));
  const int32_t width = MeasureSheetText(title_, kTitleSize);
  const int32_t height = SheetText::LineHeight(kTitleSize);
  DrawTextImage(frame, nullptr, title_.c_str(), kTitleSize,
                {rect.left + (rect.Width() - width) / 2, rect.top + (rect.Height() - height) / 2},
                enabled_ ? kTitleColour : kDisabledTitleColour, 0, false);
  frame.SetClip(saved);
}

bool RolloverImageButton::MouseDown(Vector2I point) {
  if (!enabled_) return false;
  pressed_ = true;
  inside_ = Internal::Contains(Frame(), point);
  Changed();
  // True makes the sheet track this button, so that drags and the release arrive here even when
  // the pointer is outside.
  return true;
}

void RolloverImageButton::MouseDragged(Vector2I point) {
  const bool inside = Internal::Contains(Frame(), point);
  if (inside == inside_) return;
  inside_ = inside;
  Changed();
}

void RolloverImageButton::MouseUp(Vector2I point) {
  // Worked out before the flags are cleared, since it depends on the press.
  const bool clicked = pressed_ && enabled_ && Internal::Contains(Frame(), point);
  pressed_ = false;
  inside_ = false;  // after a click the normal picture, as the platform's button shows
  Changed();
  if (clicked) PerformClick();  // last: the action may end the sheet
}

// The sheet sends moves to its visible controls wherever the pointer is, which is how the button
// learns that it was left. The flag is kept up even while disabled or inactive, though only a
// visible change asks for a redraw.
void RolloverImageButton::MouseMoved(Vector2I point) {
  const bool inside = Internal::Contains(Frame(), point);
  if (inside == inside_) return;
  inside_ = inside;
  if (enabled_ && active_) Changed();
}

}  // namespace Corvanta::Frontend::Window
