/*
 * Holds results as icon and text items and shows them in a scrollable box. Everything geometric
 * comes from Layout, which wraps the messages into lines on each call, so drawing, link
 * hit-testing and height measuring agree without a cache to keep in step. Line positions are
 * counted from the top of the content; the scroll offset is subtracted only when they are turned
 * into sheet or frame coordinates. A click either pages the content or hands a link's address to
 * the opener.
 */
#include "Corvanta/Frontend/Window/MessageList.h"

#include <algorithm>

#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Frontend/Window/DetectURLs.h"
#include "Corvanta/Frontend/Window/SheetText.h"
#include "SheetsInternal.h"

namespace Corvanta::Frontend::Window {

namespace {
constexpr int32_t kInset = 4;
constexpr int32_t kIconGap = 4;  // the space between the icon and its text
constexpr int32_t kItemGap = 8;  // the short gap between two results
constexpr uint32_t kListBackground = 0xFFFFFFFF;
constexpr uint32_t kBarColour = 0xFFD0D0D0;
constexpr uint32_t kThumbColour = 0xFF909090;

uint32_t IconColour(MessageList::Icon icon) {
  switch (icon) {
    case MessageList::Icon::kError: return 0xFFD03020;
    case MessageList::Icon::kWarning: return 0xFFE0A010;
    case MessageList::Icon::kMessage: return 0xFF3070D0;
  }
  // Reached only by a value outside the three cases, which then gets the message colour.
  return 0xFF3070D0;
}

// A disc of the level's colour with a white mark: a bar for a message, a bar and a dot below for
// a warning, a cross for an error.
void DrawIcon(Platform::Draw::Frame& frame, Vector2I at, MessageList::Icon icon) {
  // The disc is filled row by row in doubled coordinates, so that pixel centres stay whole
  // numbers. With a side of 16, row 0 has dy = -15: 4 + 225 and 16 + 225 fit within 256 but 36 +
  // 225 does not, so half is 2 and the row is 4 pixels wide.
  const int32_t side = MessageList::kIconSide;
  const int32_t r2 = (side / 2) * (side / 2);
  for (int32_t y = 0; y < side; ++y) {
    const int32_t dy = 2 * y + 1 - side;
    int32_t half = 0;
    while ((2 * half + 2) * (2 * half + 2) + dy * dy <= 4 * r2) ++half;
    frame.Fill({at.y + y, at.x + side / 2 - half, at.y + y + 1, at.x + side / 2 + half}, IconColour(icon));
  }
  const uint32_t white = 0xFFFFFFFF;
  const int32_t cx = at.x + side / 2;
  switch (icon) {
    case MessageList::Icon::kMessage:
      frame.Fill({at.y + 3, cx - 1, at.y + 5, cx + 1}, white);
      frame.Fill({at.y + 6, cx - 1, at.y + 13, cx + 1}, white);
      break;
    case MessageList::Icon::kWarning:
      frame.Fill({at.y + 3, cx - 1, at.y + 10, cx + 1}, white);
      frame.Fill({at.y + 11, cx - 1, at.y + 13, cx + 1}, white);
      break;
    case MessageList::Icon::kError:
      // Two one-pixel diagonals, the second mirrored at column side - 1 - i, both stopping 4
      // pixels short of the icon's edges.
      for (int32_t i = 4; i < side - 4; ++i) {
        frame.Fill({at.y + i, at.x + i, at.y + i + 1, at.x + i + 1}, white);
        frame.Fill({at.y + i, at.x + side - 1 - i, at.y + i + 1, at.x + side - i}, white);
      }
      break;
  }
}

}  // namespace

// A level that is neither a warning nor an error counts as a message.
MessageList::Icon MessageList::IconOf(int32_t level) {
  if (level == Installer::InstallerStatus::kWarning) return Icon::kWarning;
  if (level == Installer::InstallerStatus::kError) return Icon::kError;
  return Icon::kMessage;
}

// Replaces the old items. Results without a message are dropped, so an item's index need not match
// its index in the results.
void MessageList::SetResults(const std::vector<Installer::InstallerStatus>& results) {
  items_.clear();
  for (const Installer::InstallerStatus& status : results)
    if (!status.message.empty()) items_.push_back({IconOf(status.level), status.message});
  offset_ = 0;  // from the first result
  Changed();
}

// The scroll bar's width is taken off even when no bar shows; otherwise the wrapping would depend
// on the height, which itself depends on the wrapping. The result is at least 1, even in a very
// narrow frame.
int32_t MessageList::TextWidth() const {
  return std::max(1, Frame().Width() - 2 * kInset - kIconSide - kIconGap - kScrollBarWidth);
}

std::vector<MessageList::Line> MessageList::Layout(int32_t* height) const {
  std::vector<Line> lines;
  const int32_t lineHeight = SheetText::LineHeight(kTextSize);
  int32_t y = kInset;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) y += kItemGap;
    const int32_t top = y;
    for (std::string& text : SheetText::BreakLines(items_[i].message, kTextSize, TextWidth())) {
      lines.push_back({int32_t(i), std::move(text), y});
      y += lineHeight;
    }
    // A text shorter than its icon still takes the icon's height, so the next item cannot run into
    // it.
    y = std::max(y, top + kIconSide);
  }
  if (height) *height = items_.empty() ? 0 : y + kInset;
  return lines;
}

// Depends on the frame's width but not on its height. ErrorSheet relies on this: it measures first
// and then changes only the top and bottom of the list.
int32_t MessageList::ContentHeight() const {
  int32_t height = 0;
  (void)Layout(&height);
  return height;
}

// The areas are in sheet coordinates, like the points MouseDown gets, and follow the scroll
// offset. They are not cut to the frame, so a link scrolled out of view has an area outside it.
std::vector<MessageList::LinkArea> MessageList::LinkAreas() const {
  std::vector<LinkArea> areas;
  const RectI frame = Frame();
  const int32_t lineHeight = SheetText::LineHeight(kTextSize);
  const int32_t left = frame.left + kInset + kIconSide + kIconGap;
  for (const Line& line : Layout(nullptr)) {
    for (const TextLink& link : DetectURLs(line.text)) {
      const int32_t x = left + MeasureSheetText(line.text.substr(0, link.start), kTextSize);
      const int32_t width = MeasureSheetText(line.text.substr(link.start, link.length), kTextSize);
      const int32_t top = frame.top + line.y - offset_;
      areas.push_back({{top, x, top + lineHeight, x + width}, link.url});
    }
  }
  return areas;
}

void MessageList::Draw(Platform::Draw::Frame& frame, Vector2I origin) {
  const RectI rect = Internal::Offset(Frame(), origin);
  frame.Fill(rect, kListBackground);
  Internal::Outline(frame, rect, 0xFFA0A0A0);
  const RectI saved = frame.Clip();
  // One pixel is left on each side so that scrolled text does not cover the outline. The caller's
  // clip still applies, as a redraw may be for only a part of the list.
  frame.SetClip(Intersect({rect.top + 1, rect.left + 1, rect.bottom - 1, rect.right - 1}, saved));
  int32_t height = 0;
  const std::vector<Line> lines = Layout(&height);
  const int32_t lineHeight = SheetText::LineHeight(kTextSize);
  const int32_t left = rect.left + kInset + kIconSide + kIconGap;
  int32_t lastItem = -1;
  for (const Line& line : lines) {
    const int32_t y = rect.top + line.y - offset_;
    // This comes before the skip below because an item's first line can be out of view while its
    // icon or later lines are not; after it, the icon would land beside the first visible line.
    if (line.item != lastItem) {
      DrawIcon(frame, {rect.left + kInset, y}, items_[size_t(line.item)].icon);
      lastItem = line.item;
    }
    if (y + lineHeight < rect.top || y > rect.bottom) continue;
    // Plain stretches in grey, links in blue and underlined.
    size_t at = 0;
    // Each stretch is placed by measuring the whole text before it, the same way LinkAreas does,
    // so the blue words and their clickable areas coincide.
    for (const TextLink& link : DetectURLs(line.text)) {
      const std::string before = line.text.substr(at, link.start - at);
      const int32_t x = left + MeasureSheetText(line.text.substr(0, at), kTextSize);
      if (!before.empty()) DrawTextImage(frame, nullptr, before.c_str(), kTextSize, {x, y}, kTextColour, 0, false);
      const std::string word = line.text.substr(link.start, link.length);
      const int32_t linkX = left + MeasureSheetText(line.text.substr(0, link.start), kTextSize);
      DrawTextImage(frame, nullptr, word.c_str(), kTextSize, {linkX, y}, kLinkColour, 0, false);
      frame.Fill({y + lineHeight - 2, linkX, y + lineHeight - 1, linkX + MeasureSheetText(word, kTextSize)}, kLinkColour);
      at = link.start + link.length;
    }
    const std::string rest = line.text.substr(at);
    if (!rest.empty())
      DrawTextImage(frame, nullptr, rest.c_str(), kTextSize, {left + MeasureSheetText(line.text.substr(0, at), kTextSize), y},
                    kTextColour, 0, false);
  }
  if (height > rect.Height()) {
    const RectI bar{rect.top + 1, rect.right - 1 - kScrollBarWidth, rect.bottom - 1, rect.right - 1};
    frame.Fill(bar, kBarColour);
    // The thumb's share of the bar is the visible share of the content, but at least 8 pixels.
    // With a list 102 high and content of 204, the bar is 100 and the thumb 50; at offset 51 of
    // 102 it starts 25 below the bar's top.
    const int32_t thumbHeight = std::max(8, bar.Height() * rect.Height() / height);
    const int32_t thumbTop = bar.top + (bar.Height() - thumbHeight) * offset_ / std::max(1, height - rect.Height());
    frame.Fill({thumbTop, bar.left + 2, thumbTop + thumbHeight, bar.right - 2}, kThumbColour);
  }
  frame.SetClip(saved);
}

// Each path returns false, so the sheet does not track the mouse and no drag or release follows.
bool MessageList::MouseDown(Vector2I point) {
  const RectI frame = Frame();
  const int32_t height = ContentHeight();
  if (height > frame.Height() && point.x >= frame.right - 1 - kScrollBarWidth) {
    // A page is the visible height less one line, which keeps a line of context. With a height of
    // 100, lines of 14 and content of 250, a click in the lower half goes from 0 to 86, and the
    // next stops at 150 rather than 172.
    const int32_t page = std::max(1, frame.Height() - SheetText::LineHeight(kTextSize));
    const int32_t middle = (frame.top + frame.bottom) / 2;
    offset_ = std::clamp(offset_ + (point.y < middle ? -page : page), 0, height - frame.Height());
    Changed();
    return false;
  }
  for (const LinkArea& area : LinkAreas())
    if (Internal::Contains(area.rect, point)) {
      if (opener_) opener_(area.url);
      return false;
    }
  return false;
}

}  // namespace Corvanta::Frontend::Window
