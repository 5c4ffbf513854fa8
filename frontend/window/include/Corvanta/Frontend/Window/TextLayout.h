// An HTML document laid out into lines for a width: words wrapped at spaces (a word wider than
// the width broken between characters), headings larger, list items indented with their markers
// hanging before them, a gap after each block.
//
// Plain values; the typeface is borrowed for the call. Main thread only (the typeface's rule).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/HtmlReader.h"
#include "Corvanta/Frontend/Window/SheetTypeface.h"

namespace Corvanta::Frontend::Window {

// Text sizes: the body's and a heading's by its level.
constexpr float kBodyTextSize = 12;
float HeadingTextSize(int32_t level);
// How far each list level indents its items.
constexpr int32_t kListIndent = 20;

struct LaidOutPiece {
  int32_t x = 0;
  int32_t width = 0;
  std::string text;
  TextStyle style;
  std::string link;  // "" for none
  bool newWindow = false;
};

struct LaidOutLine {
  int32_t top = 0;     // from the document's top
  int32_t height = 0;  // the tallest style's line height
  int32_t ascent = 0;  // the baseline, from the line's top
  std::vector<LaidOutPiece> pieces;
};

struct TextLayout {
  std::vector<LaidOutLine> lines;
  int32_t height = 0;  // the whole document's, its last gap left out
};

// A width below 1 is taken as 1.
TextLayout LayOutDocument(const HtmlDocument& document, int32_t width, SheetTypeface& typeface);

}  // namespace Corvanta::Frontend::Window
