/*
 * Shows plain text inside a sheet control's frame, broken into lines at line feeds and, where a
 * line would be too wide, at spaces. UsedHeight and Draw both take their lines from BreakLines, so
 * the reported height matches what is painted for the same frame width. No layout is kept between
 * calls: each one breaks and measures the text again.
 */
#include "Corvanta/Frontend/Window/SheetText.h"

#include <cmath>

#include "Corvanta/Frontend/Resources/TextImages.h"
#include "SheetsInternal.h"

namespace Corvanta::Frontend::Window {

int32_t MeasureSheetText(const std::string& text, float size) {
  if (text.empty()) return 0;
  return RenderTextImage(nullptr, text.c_str(), size, 0xFF000000, 0, false, false).width;
}

SheetText::SheetText(const RectI& frame, std::string text, float size, uint32_t colour)
    : SheetControl(frame), text_(std::move(text)), size_(size), colour_(colour) {}

void SheetText::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

void SheetText::SetColour(uint32_t colour) {
  colour_ = colour;
  Changed();
}

void SheetText::SetAlign(Align align) {
  align_ = align;
  Changed();
}

int32_t SheetText::LineHeight(float size) { return RenderTextImage(nullptr, "", size, 0xFF000000, 0, false, false).height; }

// Fills lines greedily within each paragraph. An empty paragraph still yields a line, so "a\n"
// gives "a" and "", and empty text gives one empty line.
std::vector<std::string> SheetText::BreakLines(const std::string& text, float size, int32_t width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      const size_t space = std::min(paragraph.find(' ', i), paragraph.size());
      const std::string word = paragraph.substr(i, space - i);
      const std::string longer = line.empty() ? word : line + " " + word;
      // A word wider than the width is kept whole on its own line; Draw's clip cuts what sticks
      // out.
      if (!line.empty() && MeasureSheetText(longer, size) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
      i = space + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

int32_t SheetText::UsedHeight() const {
  // BreakLines would return one empty line here and so count a full line height.
  if (text_.empty()) return 0;
  return int32_t(BreakLines(text_, size_, Frame().Width()).size()) * LineHeight(size_);
}

void SheetText::Draw(Platform::Draw::Frame& frame, Vector2I origin) {
  const RectI rect = Internal::Offset(Frame(), origin);
  const RectI saved = frame.Clip();
  // Narrowed, never widened: the control stays within the clip its caller set, which is put back
  // at the end.
  frame.SetClip(Intersect(rect, saved));
  const int32_t height = LineHeight(size_);
  int32_t y = rect.top;
  for (const std::string& line : BreakLines(text_, size_, rect.Width())) {
    if (y >= rect.bottom) break;
    // In a width of 100, a line of 60 starts 20 from the left; one of 120 starts 10 before the
    // edge and is clipped at both sides.
    const int32_t x = align_ == Align::kCentre ? rect.left + (rect.Width() - MeasureSheetText(line, size_)) / 2 : rect.left;
    if (!line.empty()) DrawTextImage(frame, nullptr, line.c_str(), size_, {x, y}, colour_, 0, false);
    y += height;
  }
  frame.SetClip(saved);
}

}  // namespace Corvanta::Frontend::Window
