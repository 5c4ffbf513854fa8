// EditField: the one-line edit box that stands over a text_entry widget, a field of our own in
// place of the platform's text control. It holds UTF-8 text and a caret; the page's composition
// draws it (borderless, without a background) in the widget's font and colour, and the widget
// commands read its text. The widget owns it (native_control). Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Frontend/Resources/Geometry.h"

namespace Corvanta::Frontend {

class Font;

class EditField final : public NativeControl {
 public:
  // frame in page coordinates; colour 0xAARRGGBB as the text is drawn.
  EditField(const RectI& frame, uint32_t colour, Font* font, float size)
      : frame_(frame), colour_(colour), font_(font), size_(size) {}

  const RectI& Frame() const { return frame_; }
  uint32_t Colour() const { return colour_; }
  Font* GetFont() const { return font_; }
  float Size() const { return size_; }

  const std::string& Text() const { return text_; }
  // The caret goes to the end.
  void SetText(std::string text) {
    text_ = std::move(text);
    caret_ = text_.size();
  }
  // The caret's byte offset, always at the start of a character.
  size_t Caret() const { return caret_; }
  // Typed text goes in at the caret, which moves past it.
  void Insert(const std::string& typed) {
    text_.insert(caret_, typed);
    caret_ += typed.size();
  }
  // The character before the caret goes (a whole UTF-8 sequence).
  void Backspace() {
    if (caret_ == 0) return;
    size_t start = caret_ - 1;
    while (start > 0 && (uint8_t(text_[start]) & 0xC0) == 0x80) --start;
    text_.erase(start, caret_ - start);
    caret_ = start;
  }

 private:
  RectI frame_;
  uint32_t colour_;
  Font* font_;
  float size_;
  std::string text_;
  size_t caret_ = 0;
};

}  // namespace Corvanta::Frontend
