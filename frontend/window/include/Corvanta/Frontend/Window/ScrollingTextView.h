// The sheets' scrolling text view: a laid-out HTML document in a frame, scrolled by the wheel, by
// its scroller (a click on the track pages, the thumb drags) and by the sheet's keys, with links
// that a press and a release on the same link follow. It tells whether the end has been reached:
// a document that fits the frame is at its end from the start, or an agreement that waits for the
// end could never be agreed to.
//
// A control of a sheet: its frame and the points it takes are in the sheet's coordinates. The
// document is laid out again whenever the frame's width changes. The typeface is borrowed. Main
// thread only.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Corvanta/Frontend/Window/HtmlReader.h"
#include "Corvanta/Frontend/Window/Sheet.h"
#include "Corvanta/Frontend/Window/SheetTypeface.h"
#include "Corvanta/Frontend/Window/TextLayout.h"
#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Frontend::Window {

class ScrollingTextView final : public SheetControl {
 public:
  static constexpr int32_t kScrollerWidth = 12;
  static constexpr int32_t kPadding = 6;  // around the text
  static constexpr int32_t kWheelStepPixels = 40;
  static constexpr int32_t kMinThumbHeight = 16;

  using LinkHandler = std::function<void(const LaidOutPiece& link)>;

  explicit ScrollingTextView(const RectI& frame, SheetTypeface& typeface = GetSheetTypeface())
      : SheetControl(frame), typeface_(typeface) {}

  // Shown from its top.
  void SetDocument(HtmlDocument document);
  const TextLayout& Layout() const;
  // Run when a link is followed.
  void SetLinkHandler(LinkHandler handler) { linkHandler_ = std::move(handler); }

  // The document's height with its padding, and how far it is scrolled (0 at the top; kept in
  // range when the frame changes).
  int32_t ContentHeight() const { return Layout().height + 2 * kPadding; }
  int32_t Offset() const { return std::min(offset_, MaxOffset()); }
  int32_t MaxOffset() const;
  // Clamped to 0 ... MaxOffset().
  void ScrollTo(int32_t offset);
  // Positive steps scroll down.
  void Wheel(int32_t steps) { ScrollTo(Offset() + steps * kWheelStepPixels); }
  // A page less a line, as a click on the track does.
  void Page(int32_t pages);
  [[nodiscard]] bool IsScrolledToEnd() const { return Offset() >= MaxOffset(); }

  // The piece of a link under the point; null for none.
  const LaidOutPiece* LinkAt(Vector2I point) const;
  // A press within the frame is the view's: on the track it pages, on the thumb it drags, on a
  // link it is followed when released on the same link.
  bool MouseDown(Vector2I point) override;
  void MouseDragged(Vector2I point) override;
  void MouseUp(Vector2I point) override;
  void MouseWheel(int32_t steps) override { Wheel(steps); }

  // The thumb of the scroller; empty when the document fits.
  RectI Thumb() const;
  void Draw(Platform::Draw::Frame& frame, Vector2I origin) override;

 private:
  int32_t TextWidth() const;
  int32_t ViewHeight() const { return Frame().Height(); }
  RectI Track() const;

  SheetTypeface& typeface_;
  HtmlDocument document_;
  mutable TextLayout layout_;
  mutable int32_t laidOutWidth_ = -1;  // the text width layout_ is for; -1: none yet
  int32_t offset_ = 0;
  LinkHandler linkHandler_;
  std::optional<std::string> pressedLink_;  // the address of the link a press went to
  bool dragging_ = false;
  int32_t dragStartY_ = 0;
  int32_t dragStartOffset_ = 0;
};

}  // namespace Corvanta::Frontend::Window
