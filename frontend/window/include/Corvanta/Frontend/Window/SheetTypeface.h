// What the sheets' texts are measured and drawn with: a typeface in four styles (regular, bold,
// italic, bold italic) at any size. The system's is DejaVu Sans from the system's font folder;
// a style whose file is missing takes the installer's fallback font. Tests lay out with a fixed
// measure of their own.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string_view>

#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Draw/Geometry.h"

namespace Corvanta::Frontend::Window {

using Platform::Draw::RectI;
using Platform::Draw::Vector2I;

struct TextStyle {
  bool bold = false;
  bool italic = false;
  float size = 12;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

class SheetTypeface {
 public:
  virtual ~SheetTypeface() = default;
  // The text's advance in pixels, rounded up.
  virtual int32_t Width(std::string_view utf8, const TextStyle& style) = 0;
  // A line's height (ascender minus descender, rounded up) and its ascender (rounded up).
  virtual int32_t LineHeight(const TextStyle& style) = 0;
  virtual int32_t Ascent(const TextStyle& style) = 0;
  // Draws the text with its line's top-left corner at topLeft in the colour (0xAARRGGBB, drawn
  // opaque), within the frame's clip.
  virtual void Draw(Platform::Draw::Frame& frame, std::string_view utf8, const TextStyle& style, Vector2I topLeft,
                    uint32_t colour) = 0;
};

// The system's typeface; its faces are read at their first use.
SheetTypeface& GetSheetTypeface();

}  // namespace Corvanta::Frontend::Window
