// The sheets' scrolling text view: a laid-out HTML document in a frame, scrolled by the wheel, by
// its scroller (a click on the track pages, the thumb drags) and by the sheet's keys, with links
// that a press and a release on the same link follow. It tells whether the end has been reached:
// a document that fits the frame is at its end from the start, or an agreement that waits for the
// end could never be agreed to.
//
// The typeface is borrowed. Main thread only.
#pragma once
#include <cstdint>

#include "Corvanta/Frontend/Window/HtmlReader.h"
#include "Corvanta/Frontend/Window/SheetTypeface.h"
#include "Corvanta/Frontend/Window/TextLayout.h"
#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Frontend::Window {

class ScrollingTextView {
 public:
  static constexpr int32_t kScrollerWidth = 12;
  static constexpr int32_t kPadding = 6;  // around the text
  static constexpr int32_t kWheelStepPixels = 40;
  static constexpr int32_t kMinThumbHeight = 16;

  explicit ScrollingTextView(SheetTypeface& typeface = GetSheetTypeface()) : typeface_(typeface) {}

  // Window coordinates; the document is laid out again for the width, its offset kept in range.
  void SetFrame(const RectI& frame);
  const RectI& GetFrame() const { return frame_; }
  // Shown from its top.
  void SetDocument(HtmlDocument document);
  const TextLayout& Layout() const { return layout_; }

  // The document's height with its padding, and how far it is scrolled (0 at the top).
  int32_t ContentHeight() const { return layout_.height + 2 * kPadding; }
  int32_t Offset() const { return offset_; }
  int32_t MaxOffset() const;
  // Clamped to 0 ... MaxOffset().
  void ScrollTo(int32_t offset);
  // Positive steps scroll down.
  void Wheel(int32_t steps) { ScrollTo(offset_ + steps * kWheelStepPixels); }
  // A page less a line, as a click on the track does.
  void Page(int32_t pages);
  [[nodiscard]] bool IsScrolledToEnd() const { return offset_ >= MaxOffset(); }

  // The piece of a link under the point (window coordinates); null for none.
  const LaidOutPiece* LinkAt(Vector2I point) const;
  // True when the press was the view's (within its frame).
  bool MouseDown(Vector2I point);
  void MouseMove(Vector2I point);
  // The link that was pressed and is released on; null for none.
  const LaidOutPiece* MouseUp(Vector2I point);

  // The thumb of the scroller in window coordinates; empty when the document fits.
  RectI Thumb() const;
  void Draw(Platform::Draw::Frame& frame) const;

 private:
  int32_t TextWidth() const;
  int32_t ViewHeight() const { return frame_.Height(); }
  RectI Track() const;

  SheetTypeface& typeface_;
  RectI frame_;
  HtmlDocument document_;
  TextLayout layout_;
  int32_t offset_ = 0;
  const LaidOutPiece* pressedLink_ = nullptr;
  bool dragging_ = false;
  int32_t dragStartY_ = 0;
  int32_t dragStartOffset_ = 0;
};

}  // namespace Corvanta::Frontend::Window
