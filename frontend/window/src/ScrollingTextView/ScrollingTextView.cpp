/*
 * Shows an HTML document in a scrolling view with a scroller at its right edge and links that can
 * be clicked. Layout lays the document out when the text width has changed or SetDocument has
 * cleared it, and drawing, scrolling and hit tests all work from that result. offset_ says how far
 * the text has moved up; Thumb turns it into a place on the track and MouseDragged does the
 * reverse. A link is followed on MouseUp, if the press began on a link with the same target.
 */
#include "Corvanta/Frontend/Window/ScrollingTextView.h"

#include <algorithm>

namespace Corvanta::Frontend::Window {
namespace {

constexpr uint32_t kBackground = 0xFFFFFFFFu;
constexpr uint32_t kTextColour = 0xFF1A1A1Au;
constexpr uint32_t kLinkColour = 0xFF1F4FB8u;
constexpr uint32_t kTrackColour = 0xFFE2E2E2u;
constexpr uint32_t kThumbColour = 0xFF8C8C8Cu;
constexpr uint32_t kBorderColour = 0xFF6E6E6Eu;

// Right and bottom edges are outside, so the text area and the track beside it never both claim a
// point.
bool Contains(const RectI& rect, Vector2I point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace

void ScrollingTextView::SetDocument(HtmlDocument document) {
  document_ = std::move(document);
  pressedLink_.reset();
  // No real width is -1 here, so the next Layout call lays the new document out even at an
  // unchanged width.
  laidOutWidth_ = -1;
  offset_ = 0;
  Changed();
}

// The pieces belong to layout_, so a pointer from LinkAt holds only until the next new layout.
const TextLayout& ScrollingTextView::Layout() const {
  if (laidOutWidth_ != TextWidth()) {
    laidOutWidth_ = TextWidth();
    layout_ = LayOutDocument(document_, laidOutWidth_, typeface_);
  }
  return layout_;
}

int32_t ScrollingTextView::TextWidth() const { return Frame().Width() - kScrollerWidth - 2 * kPadding; }

int32_t ScrollingTextView::MaxOffset() const { return std::max(0, ContentHeight() - ViewHeight()); }

void ScrollingTextView::ScrollTo(int32_t offset) {
  const int32_t before = Offset();
  offset_ = std::clamp(offset, 0, MaxOffset());
  if (offset_ != before) Changed();
}

void ScrollingTextView::Page(int32_t pages) {
  const int32_t line = typeface_.LineHeight(TextStyle{});
  // A page leaves one line of overlap: a view 200 high with lines of 16 moves by 184. A very low
  // view still moves by a whole line.
  ScrollTo(Offset() + pages * std::max(line, ViewHeight() - line));
}

RectI ScrollingTextView::Track() const {
  const RectI& frame = Frame();
  return {frame.top, frame.right - kScrollerWidth, frame.bottom, frame.right};
}

RectI ScrollingTextView::Thumb() const {
  // An empty thumb means there is nothing to scroll. It also keeps the divisions below from a zero
  // MaxOffset.
  if (MaxOffset() == 0) return {};
  const RectI track = Track();
  // Track and view 200 high with content of 800 give a thumb of 50, if the minimum allows it. That
  // leaves room for 150, so at offset 300 of 600 the thumb stands 75 below the track's top.
  const int32_t height = std::max(kMinThumbHeight, int32_t(int64_t(track.Height()) * ViewHeight() / ContentHeight()));
  const int32_t room = std::max(0, track.Height() - height);
  const int32_t top = track.top + int32_t(int64_t(room) * Offset() / MaxOffset());
  return {top, track.left + 2, top + std::min(height, track.Height()), track.right - 2};
}

const LaidOutPiece* ScrollingTextView::LinkAt(Vector2I point) const {
  const RectI& frame = Frame();
  if (!Contains({frame.top, frame.left, frame.bottom, frame.right - kScrollerWidth}, point)) return nullptr;
  const TextLayout& layout = Layout();
  const int32_t x = point.x - frame.left - kPadding;
  const int32_t y = point.y - frame.top - kPadding + Offset();
  // Finds the first line that starts below y; the one before it is the candidate. With tops 0, 20
  // and 40, y = 25 finds 40 and steps back to 20. The lines must be sorted by top.
  auto line = std::upper_bound(layout.lines.begin(), layout.lines.end(), y,
                               [](int32_t value, const LaidOutLine& l) { return value < l.top; });
  if (line == layout.lines.begin()) return nullptr;
  --line;
  // y can fall in a gap between lines or below the last one.
  if (y >= line->top + line->height) return nullptr;
  for (const LaidOutPiece& piece : line->pieces) {
    if (!piece.link.empty() && x >= piece.x && x < piece.x + piece.width) return &piece;
  }
  return nullptr;
}

bool ScrollingTextView::MouseDown(Vector2I point) {
  pressedLink_.reset();
  dragging_ = false;
  if (IsHidden() || !Contains(Frame(), point)) return false;
  if (Contains(Track(), point)) {
    const RectI thumb = Thumb();
    if (thumb.IsEmpty()) return true;
    if (point.y < thumb.top) {
      Page(-1);
    } else if (point.y >= thumb.bottom) {
      Page(1);
    } else {
      dragging_ = true;
      dragStartY_ = point.y;
      dragStartOffset_ = Offset();
    }
    return true;
  }
  // The target is copied as a string, because a pointer to the piece would not outlast a new
  // layout.
  if (const LaidOutPiece* link = LinkAt(point)) pressedLink_ = link->link;
  return true;
}

void ScrollingTextView::MouseDragged(Vector2I point) {
  if (!dragging_) return;
  const RectI thumb = Thumb();
  const int32_t room = Track().Height() - thumb.Height();
  if (room <= 0) return;
  // Thumb's sum in reverse: with room 150 and MaxOffset 600, a drag of 10 pixels scrolls 40. It is
  // counted from the start of the drag, so rounding doesn't add up from move to move.
  ScrollTo(dragStartOffset_ + int32_t(int64_t(point.y - dragStartY_) * MaxOffset() / room));
}

void ScrollingTextView::MouseUp(Vector2I point) {
  MouseDragged(point);
  dragging_ = false;
  const std::optional<std::string> pressed = std::move(pressedLink_);
  pressedLink_.reset();
  const LaidOutPiece* released = LinkAt(point);
  // Targets are compared and not pieces, so a link broken over two lines may be pressed on one and
  // released on the other.
  if (!pressed || !released || released->link != *pressed || !linkHandler_) return;
  const LaidOutPiece followed = *released;  // the handler may lay the view out anew
  linkHandler_(followed);
}

void ScrollingTextView::Draw(Platform::Draw::Frame& frame, Vector2I origin) {
  if (IsHidden()) return;
  const RectI& own = Frame();
  const RectI shown = {own.top + origin.y, own.left + origin.x, own.bottom + origin.y, own.right + origin.x};
  const TextLayout& layout = Layout();
  const int32_t offset = Offset();
  const RectI thumb = Thumb();
  const RectI track = Track();
  const RectI shownThumb = {thumb.top + origin.y, thumb.left + origin.x, thumb.bottom + origin.y, thumb.right + origin.x};
  const RectI shownTrack = {track.top + origin.y, track.left + origin.x, track.bottom + origin.y, track.right + origin.x};
  const RectI outer = frame.Clip();
  auto clipTo = [&](const RectI& rect) {
    // Starts again from the caller's clip, so the narrower text area doesn't carry over to the
    // scroller and the border.
    frame.ResetClip();
    frame.SetClip(outer);
    frame.SetClip(rect);
  };
  clipTo(shown);
  frame.Fill(shown, kBackground);
  clipTo({shown.top, shown.left, shown.bottom, shown.right - kScrollerWidth});
  const int32_t originX = shown.left + kPadding, originY = shown.top + kPadding - offset;
  for (const LaidOutLine& line : layout.lines) {
    const int32_t top = originY + line.top;
    // Lines come in order of top, so nothing after the first one below the view can show.
    if (top >= shown.bottom) break;
    if (top + line.height <= shown.top) continue;
    for (const LaidOutPiece& piece : line.pieces) {
      const int32_t lineAscent = typeface_.Ascent(piece.style);
      // Pieces of different sizes share a baseline: with a line ascent of 18, a piece with ascent
      // 12 starts 6 pixels lower.
      const Vector2I at{originX + piece.x, top + line.ascent - lineAscent};
      const uint32_t colour = piece.link.empty() ? kTextColour : kLinkColour;
      typeface_.Draw(frame, piece.text, piece.style, at, colour);
      if (!piece.link.empty()) {
        const int32_t underline = top + line.ascent + 2;
        frame.Fill({underline, at.x, underline + 1, at.x + piece.width}, kLinkColour);
      }
    }
  }
  clipTo(shown);
  frame.Fill(shownTrack, kTrackColour);
  if (!thumb.IsEmpty()) frame.Fill(shownThumb, kThumbColour);
  // A one-pixel border, so that the view stands apart from the sheet's background.
  frame.Fill({shown.top, shown.left, shown.top + 1, shown.right}, kBorderColour);
  frame.Fill({shown.bottom - 1, shown.left, shown.bottom, shown.right}, kBorderColour);
  frame.Fill({shown.top, shown.left, shown.bottom, shown.left + 1}, kBorderColour);
  frame.Fill({shown.top, shown.right - 1, shown.bottom, shown.right}, kBorderColour);
  // Hands the frame back with the clip it came with.
  clipTo(outer);
}

}  // namespace Corvanta::Frontend::Window
