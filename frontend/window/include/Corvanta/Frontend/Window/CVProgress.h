// CVProgress: a sheet's progress bar drawn from two skin pictures, the filled part (drawn from
// the left up to the fill end) and the empty rest, with optional stages (other picture pairs),
// markers and a text centred over it.
//
// The fill width is the value's share of the picture's width between the margins, or an entry of
// a table of pixel widths. A value outside the range, a range whose maximum is its minimum, and a
// stage without pictures are drawn safely: the fill is clamped to the picture (the table index to
// the table), an empty range draws an empty bar, a stage without pictures draws the bar's own.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/Sheet.h"

namespace Corvanta::Frontend::Window {

// One marker of a bar: shown or not, its position in the bar's range, its colour (0xAARRGGBB) and
// the stage that it starts (-1 none).
struct MarkerItem {
  bool show = false;
  double position = 0;
  uint32_t colour = 0;
  int32_t stage = -1;
};

class CVProgress final : public SheetControl {
 public:
  // Stages from 0 to this: a larger one is ignored, a negative one is the bar's own pictures.
  static constexpr int32_t kMaxStage = 16;
  static constexpr uint32_t kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00, kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF;

  explicit CVProgress(const RectI& frame) : SheetControl(frame) {}

  void SetRange(double minimum, double maximum);
  void SetProgress(double value);
  void SetDoubleValue(double value) { SetProgress(value); }
  double DoubleValue() const { return pos_; }
  double MaxValue() const { return max_; }
  double LastValue() const { return lastPos_; }
  void SetText(std::string text, uint32_t colour);
  void SetSpace(float left, float right);
  void SetSpaceTopBottom(float top, float bottom);
  // The filled and empty pictures of stage -1; a null empty picture clears it.
  void SetProgressImage(SkinImagePtr full, SkinImagePtr empty);
  // The table of fill widths in pixels (copied); ResetSteps forgets it.
  void SetSteps(const int32_t* steps, int32_t count);
  void ResetSteps() { steps_.clear(); }
  // Appends each given picture to its stage's list.
  void AddColoredBarImage(SkinImagePtr full, SkinImagePtr empty);
  void ResetColoredBar();
  // Values above kMaxStage are ignored.
  void SetStage(int32_t stage);
  int32_t GetStage() const { return stage_; }
  void ResetMarkers() { markers_.clear(); }
  // Its colour follows the stage: 5 green, 4 yellow, 2 red, any other white.
  void AddMarker(double position, int32_t stage, bool show);
  const std::vector<MarkerItem>& Markers() const { return markers_; }
  void ShowMarkers(bool show);
  // Each value change chooses the stage from the markers below the value.
  void SetPoDAutoChange(bool autoChange) { autoChange_ = autoChange; }

  // The pictures drawn now (the stage's, or the bar's own); full is null when there is none.
  struct Pictures {
    const SkinImage* full = nullptr;
    const SkinImage* empty = nullptr;
  };
  Pictures CurrentPictures() const;
  // Where the filled part ends, in pixels from the bar's left (0 without a full picture).
  int32_t FillEnd() const;
  // The marker's x from the bar's left.
  double MarkerX(const MarkerItem& marker) const;
  // The part of the bar between the two values (sheet coordinates): the whole frame without a
  // full picture, an empty rectangle for an empty range.
  RectI CalcRect(double last, double now) const;

  void Draw(Platform::Draw::Frame& frame, Vector2I origin) override;
  // The frame and the pictures, which are drawn at their own size.
  RectI DrawnBounds() const override;

 private:
  // The value's share of the range, 0 for an empty range.
  double Share(double value) const;

  SkinImagePtr barFull_;
  SkinImagePtr barEmpty_;
  std::string text_;
  uint32_t textColour_ = 0;
  double min_ = 0;
  double max_ = 100;
  double pos_ = 0;
  double lastPos_ = 0;
  float leftSpace_ = 0, rightSpace_ = 0, topSpace_ = 0, bottomSpace_ = 0;
  std::vector<int32_t> steps_;
  bool showMarkers_ = false;
  bool autoChange_ = false;
  int32_t stage_ = -1;
  std::vector<SkinImagePtr> coloredFull_;
  std::vector<SkinImagePtr> coloredEmpty_;
  std::vector<MarkerItem> markers_;
};

}  // namespace Corvanta::Frontend::Window
