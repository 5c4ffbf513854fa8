// A typeface for tests: every byte is 6 pixels wide, a line is the size plus 2 high with its
// baseline at the size, and a text is drawn as a filled box.
#pragma once
#include <string_view>

#include "Corvanta/Frontend/Window/SheetTypeface.h"

namespace Corvanta::Frontend::Window {

class FixedTypeface final : public SheetTypeface {
 public:
  int32_t Width(std::string_view utf8, const TextStyle&) override { return int32_t(utf8.size()) * 6; }
  int32_t LineHeight(const TextStyle& style) override { return int32_t(style.size) + 2; }
  int32_t Ascent(const TextStyle& style) override { return int32_t(style.size); }
  void Draw(Platform::Draw::Frame& frame, std::string_view utf8, const TextStyle& style, Vector2I topLeft,
            uint32_t colour) override {
    frame.Fill({topLeft.y, topLeft.x, topLeft.y + LineHeight(style), topLeft.x + Width(utf8, style)}, colour);
  }
};

}  // namespace Corvanta::Frontend::Window
