// SheetText: a sheet's text of one or more lines (a sentence, a status line, a prompt), in the
// fallback face, broken between words to the frame's width (a word wider than the frame has a
// line of its own) and at line ends; lines below the frame are not drawn. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/Sheet.h"

namespace Corvanta::Frontend::Window {

class SheetText final : public SheetControl {
 public:
  enum class Align { kLeft, kCentre };

  SheetText(const RectI& frame, std::string text, float size, uint32_t colour);

  void SetText(std::string text);
  const std::string& Text() const { return text_; }
  void SetColour(uint32_t colour);
  void SetAlign(Align align);
  // The lines the text breaks into at the width, and the height they take.
  static std::vector<std::string> BreakLines(const std::string& text, float size, int32_t width);
  static int32_t LineHeight(float size);
  int32_t UsedHeight() const;

  void Draw(Platform::Draw::Frame& frame, Vector2I origin) override;

 private:
  std::string text_;
  float size_;
  uint32_t colour_;
  Align align_ = Align::kLeft;
};

// The width of the text in the fallback face at the size, without a shadow.
int32_t MeasureSheetText(const std::string& text, float size);

}  // namespace Corvanta::Frontend::Window
