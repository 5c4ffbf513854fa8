// Composing the page into the view's frame: the backdrop, then every widget that meets the
// rectangle, each with its opacity, picture, text, progress layers and edit box.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Corvanta/Frontend/Pages/EditField.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Frontend {
namespace {

// The part of a picture width that a progress value reveals; a value outside 0 to 1, or none,
// reveals nothing more than the whole or nothing.
int32_t Revealed(int32_t width, float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return width;
  return int32_t(float(width) * value);
}

// Restores the frame's whole clip however the composition ends.
class ClipScope {
 public:
  ClipScope(Platform::Draw::Frame& frame, const RectI& clip) : frame_(frame) { frame_.SetClip(clip); }
  ~ClipScope() { frame_.ResetClip(); }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  Platform::Draw::Frame& frame_;
};

}  // namespace

bool InstallerUI::PlaceMovingPicture(Widget& widget) {
  if (CpuCount() == 1) return false;  // the one processor is the install's
  const uint64_t now = NowMs();
  if (now < vsyncPauseUntilMs_) {
    widget.creation_time = now;  // the next journey starts when the pause ends
    return false;
  }
  // A journey of no length stands at its start; "mod 0" would end the installer.
  double f = 0.0;
  if (widget.duration > 0) {
    const uint64_t duration = uint64_t(widget.duration);
    f = double((now - widget.creation_time) % duration) / double(duration);
  }
  const auto along = [f](int32_t from, int32_t to) { return int32_t(std::trunc(from + (double(to) - from) * f)); };
  widget.position = {along(widget.start_position.x, widget.end_position.x),
                     along(widget.start_position.y, widget.end_position.y)};
  const Vector2I size = widget.current_image ? widget.current_image->GetSize() : Vector2I{};
  const Vector2I at = widget.position;
  const RectI& port = widget.viewport;
  const int32_t top = std::max(port.top, at.y);
  const int32_t left = std::max(port.left, at.x);
  const int32_t bottom = std::min(port.bottom, at.y + size.y);
  const int32_t right = std::min(port.right, at.x + size.x);
  if (f > 0.98) vsyncPauseUntilMs_ = now + uint64_t(std::max(widget.vsyncpause, 0));
  if (top >= bottom || left >= right) return false;  // wholly outside its viewport
  widget.clip = {top - at.y, left - at.x, bottom - at.y, right - at.x};
  return true;
}

void InstallerUI::ComposeWidget(Widget& widget, float t) {
  widget.alpha = GetFadeAlpha(widget, t);
  const Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  const bool stopping = engine.IsStopRequested();
  switch (widget.type) {
    case WidgetType::kSlideshow:
      if (!stopping) {
        if (widget.conflict_wait && !engine.IsInstallStarted()) return;  // neither drawn nor advanced
        if (!progressBar_[0] || progressBar_[0]->progress_value < 1.0f) AdvanceSlideshow(t);
      }
      break;
    case WidgetType::kSlideText:
      if (slideshow_ && !stopping) widget.current_image = slideshow_->image_text;
      break;
    case WidgetType::kVsync:
      if (!PlaceMovingPicture(widget)) return;
      break;
    case WidgetType::kNextSlide:
      if (slideshow_ && !slideshow_->loop_slideshow &&
          slideshow_->current_slide == int32_t(slideshow_->slides.size()) - 1)
        return;
      break;
    case WidgetType::kPrevSlide:
      if (slideshow_ && !slideshow_->loop_slideshow && slideshow_->current_slide == 0) return;
      break;
    default:
      break;
  }

  if (Image* picture = widget.current_image) {
    const Vector2I size = picture->GetSize();
    const RectI source = widget.clip.IsEmpty() ? RectI{0, 0, size.y, size.x} : widget.clip;
    view_->Blit(picture, widget.position, source, widget.alpha);
  }
  Platform::Draw::Frame& frame = view_->GetFrame();
  if (!widget.label.empty()) {
    Vector2I origin = widget.text_offset;
    if (widget.interaction_state == kInteractionPressed)
      origin = {origin.x + widget.text_depress.x, origin.y + widget.text_depress.y};
    const uint32_t alpha = uint32_t(widget.alpha) << 24;
    DrawTextImage(frame, widget.font, widget.label.c_str(), float(widget.size), origin,
                  alpha | (widget.text_color & 0x00FFFFFFu), alpha | 0x00FFFFFFu, widget.drop_shadow);
  }
  if ((widget.type == WidgetType::kProgressBar || widget.type == WidgetType::kProgressBarReplacement) &&
      widget.image_progress) {
    // The bar's picture is the empty bar; the progress picture is revealed from the left.
    const Vector2I size = widget.image_progress->GetSize();
    if (widget.downloadAlpha != 0)
      view_->Blit(widget.image_progress, widget.position, {0, 0, size.y, Revealed(size.x, widget.progress_fraction)},
                  widget.downloadAlpha);
    view_->Blit(widget.image_progress, widget.position, {0, 0, size.y, Revealed(size.x, widget.progress_value)},
                widget.alpha);
  }
  if (widget.type == WidgetType::kTextEntry) {
    (void)CreateEditBox(&widget);  // false: it has its field already
    if (const auto* field = dynamic_cast<const EditField*>(widget.native_control.get()))
      if (!field->Text().empty())
        DrawTextImage(frame, field->GetFont(), field->Text().c_str(), field->Size(),
                      {field->Frame().left, field->Frame().top}, field->Colour(), field->Colour(), false);
  }
}

void InstallerUI::ComposeRect(const RectI& r) {
  if (!view_) return;
  const float t = PageTime();
  // Nothing reaches outside r: a widget that meets r is drawn only there, so that a translucent
  // one is never blended again over pixels that were not drawn afresh under it.
  ClipScope clip(view_->GetFrame(), r);
  view_->Blit(backdrop_, {0, 0}, r, 255);
  std::vector<Widget*> found;
  FindWidgetsInRect(r, found);
  const uint64_t page = clearCount_;
  for (Widget* widget : found) {
    ComposeWidget(*widget, t);
    // The completion page can load inside a slideshow's step: the widgets found are gone.
    if (clearCount_ != page) return;
  }
  view_->FlushRect(r);
}

bool InstallerUI::ComposeFrame(std::vector<RectI>* composed) {
  // Asked once per frame and before anything is collected: a refused frame leaves every dirty
  // widget dirty, with its draw_rect, for the next one.
  if (Installer::GetInstallerEngine().AreJobsRunning() && !ShouldDrawFrame(composeFrameMs_)) return false;
  std::vector<RectI> rects;
  CollectDirtyRects(rects);
  // Cleared before drawing, as the view does: what the drawing itself invalidates (a slideshow's
  // step) stays dirty for the next frame.
  ClearDirty();
  const uint64_t page = clearCount_;
  for (const RectI& r : rects) {
    if (clearCount_ != page) break;  // a new page asks for its own full redraw
    ComposeRect(r);
  }
  if (composed) *composed = std::move(rects);
  return true;
}

}  // namespace Corvanta::Frontend
