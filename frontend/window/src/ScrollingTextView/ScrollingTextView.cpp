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

bool Contains(const RectI& rect, Vector2I point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace

void ScrollingTextView::SetFrame(const RectI& frame) {
  frame_ = frame;
  pressedLink_ = nullptr;
  layout_ = LayOutDocument(document_, TextWidth(), typeface_);
  ScrollTo(offset_);
}

void ScrollingTextView::SetDocument(HtmlDocument document) {
  document_ = std::move(document);
  pressedLink_ = nullptr;
  layout_ = LayOutDocument(document_, TextWidth(), typeface_);
  offset_ = 0;
}

int32_t ScrollingTextView::TextWidth() const { return frame_.Width() - kScrollerWidth - 2 * kPadding; }

int32_t ScrollingTextView::MaxOffset() const { return std::max(0, ContentHeight() - ViewHeight()); }

void ScrollingTextView::ScrollTo(int32_t offset) { offset_ = std::clamp(offset, 0, MaxOffset()); }

void ScrollingTextView::Page(int32_t pages) {
  const int32_t line = typeface_.LineHeight(TextStyle{});
  ScrollTo(offset_ + pages * std::max(line, ViewHeight() - line));
}

RectI ScrollingTextView::Track() const {
  return {frame_.top, frame_.right - kScrollerWidth, frame_.bottom, frame_.right};
}

RectI ScrollingTextView::Thumb() const {
  if (MaxOffset() == 0) return {};
  const RectI track = Track();
  const int32_t height = std::max(kMinThumbHeight, int32_t(int64_t(track.Height()) * ViewHeight() / ContentHeight()));
  const int32_t room = std::max(0, track.Height() - height);
  const int32_t top = track.top + int32_t(int64_t(room) * offset_ / MaxOffset());
  return {top, track.left + 2, top + std::min(height, track.Height()), track.right - 2};
}

const LaidOutPiece* ScrollingTextView::LinkAt(Vector2I point) const {
  if (!Contains({frame_.top, frame_.left, frame_.bottom, frame_.right - kScrollerWidth}, point)) return nullptr;
  const int32_t x = point.x - frame_.left - kPadding;
  const int32_t y = point.y - frame_.top - kPadding + offset_;
  auto line = std::upper_bound(layout_.lines.begin(), layout_.lines.end(), y,
                               [](int32_t value, const LaidOutLine& l) { return value < l.top; });
  if (line == layout_.lines.begin()) return nullptr;
  --line;
  if (y >= line->top + line->height) return nullptr;
  for (const LaidOutPiece& piece : line->pieces) {
    if (!piece.link.empty() && x >= piece.x && x < piece.x + piece.width) return &piece;
  }
  return nullptr;
}

bool ScrollingTextView::MouseDown(Vector2I point) {
  pressedLink_ = nullptr;
  dragging_ = false;
  if (!Contains(frame_, point)) return false;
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
      dragStartOffset_ = offset_;
    }
    return true;
  }
  pressedLink_ = LinkAt(point);
  return true;
}

void ScrollingTextView::MouseMove(Vector2I point) {
  if (!dragging_) return;
  const RectI thumb = Thumb();
  const int32_t room = Track().Height() - thumb.Height();
  if (room <= 0) return;
  ScrollTo(dragStartOffset_ + int32_t(int64_t(point.y - dragStartY_) * MaxOffset() / room));
}

const LaidOutPiece* ScrollingTextView::MouseUp(Vector2I point) {
  MouseMove(point);
  dragging_ = false;
  const LaidOutPiece* pressed = pressedLink_;
  pressedLink_ = nullptr;
  const LaidOutPiece* released = LinkAt(point);
  return pressed && released && released->link == pressed->link ? released : nullptr;
}

void ScrollingTextView::Draw(Platform::Draw::Frame& frame) const {
  const RectI outer = frame.Clip();
  auto clipTo = [&](const RectI& rect) {
    frame.ResetClip();
    frame.SetClip(outer);
    frame.SetClip(rect);
  };
  clipTo(frame_);
  frame.Fill(frame_, kBackground);
  clipTo({frame_.top, frame_.left, frame_.bottom, frame_.right - kScrollerWidth});
  const int32_t originX = frame_.left + kPadding, originY = frame_.top + kPadding - offset_;
  for (const LaidOutLine& line : layout_.lines) {
    const int32_t top = originY + line.top;
    if (top >= frame_.bottom) break;
    if (top + line.height <= frame_.top) continue;
    for (const LaidOutPiece& piece : line.pieces) {
      const int32_t lineAscent = typeface_.Ascent(piece.style);
      const Vector2I at{originX + piece.x, top + line.ascent - lineAscent};
      const uint32_t colour = piece.link.empty() ? kTextColour : kLinkColour;
      typeface_.Draw(frame, piece.text, piece.style, at, colour);
      if (!piece.link.empty()) {
        const int32_t underline = top + line.ascent + 2;
        frame.Fill({underline, at.x, underline + 1, at.x + piece.width}, kLinkColour);
      }
    }
  }
  clipTo(frame_);
  frame.Fill(Track(), kTrackColour);
  const RectI thumb = Thumb();
  if (!thumb.IsEmpty()) frame.Fill(thumb, kThumbColour);
  // A one-pixel border, so that the view stands apart from the sheet's background.
  frame.Fill({frame_.top, frame_.left, frame_.top + 1, frame_.right}, kBorderColour);
  frame.Fill({frame_.bottom - 1, frame_.left, frame_.bottom, frame_.right}, kBorderColour);
  frame.Fill({frame_.top, frame_.left, frame_.bottom, frame_.left + 1}, kBorderColour);
  frame.Fill({frame_.top, frame_.right - 1, frame_.bottom, frame_.right}, kBorderColour);
  clipTo(outer);
}

}  // namespace Corvanta::Frontend::Window
