// Greedy line filling: each word goes on the current line when it fits, else starts the next.
// Words of one style and link on a line share a piece.
#include "Corvanta/Frontend/Window/TextLayout.h"

#include <algorithm>

namespace Corvanta::Frontend::Window {
namespace {

// The gap below a block, by what follows: paragraphs and headings apart, list items close.
int32_t GapAfter(const HtmlBlock& block, int32_t lineHeight) {
  return block.kind == HtmlBlock::Kind::kListItem ? lineHeight / 4 : lineHeight / 2;
}

// The bytes of the UTF-8 character that starts at `at` (1 for a byte that starts none).
size_t CharacterLength(const std::string& text, size_t at) {
  const uint8_t lead = uint8_t(text[at]);
  size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + length > text.size()) return 1;
  for (size_t i = 1; i < length; ++i) {
    if ((uint8_t(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

class LineBuilder {
 public:
  LineBuilder(TextLayout& layout, int32_t width, SheetTypeface& typeface)
      : layout_(layout), width_(width), typeface_(typeface) {}

  void StartBlock(int32_t indent, const TextStyle& base) {
    indent_ = std::min(indent, width_ - 1);
    base_ = base;
    NewLine();
  }

  // The marker ends where the text begins, with a little room.
  void Marker(const std::string& marker) {
    if (marker.empty()) return;
    LaidOutPiece piece;
    piece.text = marker;
    piece.style = base_;
    piece.width = typeface_.Width(marker, base_);
    piece.x = std::max(0, indent_ - piece.width - 5);
    Grow(base_);
    line_->pieces.push_back(std::move(piece));
  }

  void Word(const std::string& word, const HtmlRun& run, const TextStyle& style) {
    const int32_t spaceWidth = pendingSpace_ && x_ > indent_ ? typeface_.Width(" ", style) : 0;
    const int32_t wordWidth = typeface_.Width(word, style);
    if (x_ > indent_ && x_ + spaceWidth + wordWidth > width_) {
      NewLine();
      return Word(word, run, style);
    }
    if (x_ == indent_ && wordWidth > width_ - indent_) return Broken(word, run, style);
    Place((spaceWidth ? " " : "") + word, run, style, spaceWidth + wordWidth);
    pendingSpace_ = false;
  }

  void Space() { pendingSpace_ = true; }
  void Break() {
    Grow(base_);
    NewLine();
  }

  // Ends the block: its gap below, unless nothing follows.
  void EndBlock(const HtmlBlock& block) {
    if (line_ && line_->pieces.empty() && line_->height == 0) layout_.lines.pop_back();
    line_ = nullptr;
    if (layout_.lines.empty()) return;
    const LaidOutLine& last = layout_.lines.back();
    layout_.height = last.top + last.height;
    top_ = layout_.height + GapAfter(block, typeface_.LineHeight(base_));
  }

 private:
  void NewLine() {
    if (line_) {
      Grow(base_);  // an empty line keeps the block's height
      top_ = line_->top + line_->height;
    }
    layout_.lines.emplace_back();
    line_ = &layout_.lines.back();
    line_->top = top_;
    x_ = indent_;
    pendingSpace_ = false;
  }

  void Grow(const TextStyle& style) {
    line_->height = std::max(line_->height, typeface_.LineHeight(style));
    line_->ascent = std::max(line_->ascent, typeface_.Ascent(style));
  }

  void Place(const std::string& text, const HtmlRun& run, const TextStyle& style, int32_t width) {
    Grow(style);
    if (!line_->pieces.empty()) {
      LaidOutPiece& last = line_->pieces.back();
      if (last.style == style && last.link == run.link && last.newWindow == run.newWindow &&
          last.x + last.width == x_) {
        // The parts' widths add up: measuring the whole piece again for each word would make a
        // long line quadratic, and kerning across a space is nothing to see.
        last.text += text;
        last.width += width;
        x_ = last.x + last.width;
        return;
      }
    }
    LaidOutPiece piece;
    piece.x = x_;
    piece.width = width;
    piece.text = text;
    piece.style = style;
    piece.link = run.link;
    piece.newWindow = run.newWindow;
    line_->pieces.push_back(std::move(piece));
    x_ += width;
  }

  // A word wider than a whole line: as many characters on each line as fit (one at least).
  void Broken(const std::string& word, const HtmlRun& run, const TextStyle& style) {
    size_t at = 0;
    while (at < word.size()) {
      size_t end = at + CharacterLength(word, at);
      while (end < word.size()) {
        const size_t next = end + CharacterLength(word, end);
        if (x_ + typeface_.Width(std::string_view(word).substr(at, next - at), style) > width_) break;
        end = next;
      }
      const std::string part = word.substr(at, end - at);
      Place(part, run, style, typeface_.Width(part, style));
      at = end;
      if (at < word.size()) NewLine();
    }
    pendingSpace_ = false;
  }

  TextLayout& layout_;
  int32_t width_;
  SheetTypeface& typeface_;
  LaidOutLine* line_ = nullptr;  // the line being filled (the last of layout_.lines)
  TextStyle base_;
  int32_t indent_ = 0;
  int32_t top_ = 0;
  int32_t x_ = 0;
  bool pendingSpace_ = false;
};

}  // namespace

float HeadingTextSize(int32_t level) {
  static const float kSizes[] = {20, 17, 15, 13, 12, 12};
  return kSizes[std::clamp(level, 1, 6) - 1];
}

TextLayout LayOutDocument(const HtmlDocument& document, int32_t width, SheetTypeface& typeface) {
  TextLayout layout;
  LineBuilder lines(layout, std::max(width, 1), typeface);
  for (const HtmlBlock& block : document.blocks) {
    TextStyle base;
    base.size = block.kind == HtmlBlock::Kind::kHeading ? HeadingTextSize(block.level) : kBodyTextSize;
    base.bold = block.kind == HtmlBlock::Kind::kHeading;
    lines.StartBlock(block.kind == HtmlBlock::Kind::kListItem ? block.level * kListIndent : 0, base);
    lines.Marker(block.marker);
    for (const HtmlRun& run : block.runs) {
      if (run.text == "\n") {
        lines.Break();
        continue;
      }
      TextStyle style = base;
      style.bold = style.bold || run.bold;
      style.italic = run.italic;
      size_t at = 0;
      while (at < run.text.size()) {
        if (run.text[at] == ' ') {
          lines.Space();
          ++at;
          continue;
        }
        size_t end = run.text.find(' ', at);
        if (end == std::string::npos) end = run.text.size();
        lines.Word(run.text.substr(at, end - at), run, style);
        at = end;
      }
    }
    lines.EndBlock(block);
  }
  return layout;
}

}  // namespace Corvanta::Frontend::Window
