/*
 * Keeps a progress bar's value, range, pictures and markers, and draws the bar as two pictures in
 * the same place, full up to FillEnd and empty after it. Share turns a value into a part of the
 * range, and the fill, the markers and CalcRect build on it. A stage of 0 or more chooses a
 * coloured pair of pictures through CurrentPictures; a negative one means the bar's own. Nothing
 * is drawn without a full picture.
 */
#include "Corvanta/Frontend/Window/CVProgress.h"

#include <algorithm>
#include <cmath>

#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Frontend/Window/SheetText.h"
#include "SheetsInternal.h"

namespace Corvanta::Frontend::Window {

void CVProgress::SetRange(double minimum, double maximum) {
  min_ = minimum;
  max_ = maximum;
  Changed();
}

void CVProgress::SetProgress(double value) {
  lastPos_ = pos_;
  pos_ = value;
  if (autoChange_) {
    // The stage is worked out afresh from the markers, so it can also go back when the value
    // falls. With stage 2 at 0.3 and stage 4 at 0.6, a value of 0.7 ends at stage 4. Among the
    // markers passed, the last one added wins, not the furthest along, and a value equal to a
    // position has not passed it.
    SetStage(-1);
    for (const MarkerItem& marker : markers_)
      if (marker.stage >= 0 && marker.position < value) SetStage(marker.stage);
  }
  Changed();
}

void CVProgress::SetText(std::string text, uint32_t colour) {
  text_ = std::move(text);
  textColour_ = colour;
  Changed();
}

void CVProgress::SetSpace(float left, float right) {
  leftSpace_ = left;
  rightSpace_ = right;
  Changed();
}

void CVProgress::SetSpaceTopBottom(float top, float bottom) {
  topSpace_ = top;
  bottomSpace_ = bottom;
  Changed();
}

void CVProgress::SetProgressImage(SkinImagePtr full, SkinImagePtr empty) {
  barFull_ = std::move(full);
  barEmpty_ = std::move(empty);
  Changed();
}

void CVProgress::SetSteps(const int32_t* steps, int32_t count) {
  steps_.assign(steps, steps + std::max(0, count));
  Changed();
}

void CVProgress::AddColoredBarImage(SkinImagePtr full, SkinImagePtr empty) {
  // The place in the list is the stage number, so the order of adding matters. A null picture
  // takes no place, and the two lists may differ in length.
  if (full) coloredFull_.push_back(std::move(full));
  if (empty) coloredEmpty_.push_back(std::move(empty));
  Changed();
}

void CVProgress::ResetColoredBar() {
  coloredFull_.clear();
  coloredEmpty_.clear();
  stage_ = -1;
  Changed();
}

void CVProgress::SetStage(int32_t stage) {
  // Too high a stage leaves the present one standing; negative ones pass and bring back the bar's
  // own pictures.
  if (stage > kMaxStage) return;
  stage_ = stage;
  Changed();
}

void CVProgress::AddMarker(double position, int32_t stage, bool show) {
  const uint32_t colour = stage == 5 ? kGreen : stage == 4 ? kYellow : stage == 2 ? kRed : kWhite;
  markers_.push_back({show, position, colour, stage});
}

void CVProgress::ShowMarkers(bool show) {
  showMarkers_ = show;
  Changed();
}

CVProgress::Pictures CVProgress::CurrentPictures() const {
  if (stage_ >= 0) {
    // A stage whose full picture was never added draws the bar's own pictures.
    const size_t stage = size_t(stage_);
    if (stage < coloredFull_.size())
      return {coloredFull_[stage].get(), stage < coloredEmpty_.size() ? coloredEmpty_[stage].get() : nullptr};
  }
  return {barFull_.get(), barEmpty_.get()};
}

// Not clamped: in a range of 0 to 10, 2.5 gives 0.25 but 12 gives 1.2. Callers must limit the
// result themselves.
double CVProgress::Share(double value) const {
  if (!(max_ != min_)) return 0;  // an empty range: an empty bar
  return (value - min_) / (max_ - min_);
}

int32_t CVProgress::FillEnd() const {
  const Pictures pictures = CurrentPictures();
  if (!pictures.full) return 0;
  const int32_t w = pictures.full->Size().x;
  double fill;
  if (!steps_.empty()) {
    if (pos_ == min_ || !(max_ != min_)) {
      fill = 0;
    } else {
      // With five steps, a share of 0.6 gives 4 * 0.6 = 2.4, so entry 2 is used. The last entry is
      // reached only at the full share, and at the minimum the fill is 0 whatever the first entry
      // says.
      const double index = std::trunc(double(steps_.size() - 1) * Share(pos_));
      fill = steps_[size_t(std::clamp(index, 0.0, double(steps_.size() - 1)))];
    }
  } else {
    // A picture 224 wide with spaces 13 and 11 has 200 to fill, so half way the end lies at 100 +
    // 13 = 113.
    fill = Share(pos_) * (w - leftSpace_ - rightSpace_);
  }
  const double end = std::trunc(fill + leftSpace_);
  // NaN and values beyond the picture are dealt with before the cast, which would be undefined for
  // them.
  return int32_t(std::clamp(std::isnan(end) ? 0.0 : end, 0.0, double(w)));
}

double CVProgress::MarkerX(const MarkerItem& marker) const {
  const Pictures pictures = CurrentPictures();
  const double w = pictures.full ? pictures.full->Size().x : 0;
  return Share(marker.position) * (w - leftSpace_ - rightSpace_) + leftSpace_;
}

RectI CVProgress::CalcRect(double last, double now) const {
  const RectI frame = Frame();
  if (!barFull_) return frame;
  if (!(max_ != min_)) return {frame.top, frame.left, frame.top, frame.left};
  // Measured on the bar's own full picture, whatever the stage.
  const double width = barFull_->Size().x - leftSpace_ - rightSpace_;
  const double a = leftSpace_ + width * Share(last);
  const double b = leftSpace_ + width * Share(now);
  // The smaller edge is rounded down and the larger up, so partly covered pixel columns are
  // included, and the order of last and now doesn't matter.
  const int32_t left = frame.left + int32_t(std::floor(std::min(a, b)));
  const int32_t right = frame.left + int32_t(std::ceil(std::max(a, b)));
  return {frame.top + int32_t(topSpace_), left, frame.bottom - int32_t(bottomSpace_), right};
}

// Pictures are drawn at their own size from the frame's corner, so they may reach beyond the
// frame; the union takes that in.
RectI CVProgress::DrawnBounds() const {
  RectI bounds = Frame();
  const Pictures pictures = CurrentPictures();
  for (const SkinImage* picture : {pictures.full, pictures.empty}) {
    if (!picture) continue;
    const RectI drawn{Frame().top, Frame().left, Frame().top + picture->Size().y, Frame().left + picture->Size().x};
    if (!drawn.IsEmpty()) bounds = bounds.IsEmpty() ? drawn : Union(bounds, drawn);
  }
  return bounds;
}

void CVProgress::Draw(Platform::Draw::Frame& frame, Vector2I origin) {
  const Pictures pictures = CurrentPictures();
  if (!pictures.full) return;
  const RectI rect = Internal::Offset(Frame(), origin);
  const Vector2I x0{rect.left, rect.top};
  const Vector2I size = pictures.full->Size();
  const int32_t end = FillEnd();
  // Source rects are top, left, bottom, right. Both pictures are split at the same column, so they
  // meet without gap or overlap.
  pictures.full->Draw(frame, x0, {0, 0, size.y, end});
  if (pictures.empty) pictures.empty->Draw(frame, x0, {0, end, size.y, size.x});
  if (!text_.empty()) {
    const int32_t width = MeasureSheetText(text_, 12);
    const int32_t height = SheetText::LineHeight(12);
    DrawTextImage(frame, nullptr, text_.c_str(), 12, {x0.x + (size.x - width) / 2, x0.y + (size.y - height) / 2},
                  textColour_, 0, false);
  }
  if (!showMarkers_) return;
  for (const MarkerItem& marker : markers_) {
    const double x = MarkerX(marker);
    // Markers the fill has passed are left out. NaN compares false with end, so it needs its own
    // test before the cast below.
    if (x < end || !marker.show || std::isnan(x)) continue;
    const int32_t column = x0.x + int32_t(x);
    frame.Fill({x0.y + 6, column, x0.y + size.y - 6, column + 1}, marker.colour);
  }
}

}  // namespace Corvanta::Frontend::Window
