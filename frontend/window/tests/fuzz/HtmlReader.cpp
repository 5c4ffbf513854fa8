// Documents from outside: the fuzzer's bytes are the HTML. They are read and the document's
// promises checked (no empty block, no empty run, no control character), then laid out with a
// fixed measure and every piece checked to lie within the width; a crash, a leak, a read past a
// buffer, undefined behaviour or a loop is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Corvanta/Frontend/Window/HtmlReader.h"
#include "Corvanta/Frontend/Window/TextLayout.h"

namespace W = Corvanta::Frontend::Window;

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
  }
}

constexpr int32_t kWidth = 200;

// 6 pixels a byte, as the tests measure.
class FixedTypeface final : public W::SheetTypeface {
 public:
  int32_t Width(std::string_view utf8, const W::TextStyle&) override { return int32_t(utf8.size()) * 6; }
  int32_t LineHeight(const W::TextStyle& style) override { return int32_t(style.size) + 2; }
  int32_t Ascent(const W::TextStyle& style) override { return int32_t(style.size); }
  void Draw(Corvanta::Platform::Draw::Frame&, std::string_view, const W::TextStyle&, W::Vector2I, uint32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  W::HtmlDocument document;
  std::string error;
  if (!W::ReadHtml(std::string_view(reinterpret_cast<const char*>(data), size), &document, &error)) return 0;
  for (const W::HtmlBlock& block : document.blocks) {
    Check(!block.runs.empty(), "a block has runs");
    Check(block.level >= 0 && block.level <= W::kMaxListDepth, "levels stay within bounds");
    for (const W::HtmlRun& run : block.runs) {
      Check(!run.text.empty(), "a run has text");
      if (run.text == "\n") continue;
      for (char c : run.text) Check(uint8_t(c) >= 0x20 && c != 0x7F, "no control character in text");
    }
  }
  FixedTypeface typeface;
  W::TextLayout layout = W::LayOutDocument(document, kWidth, typeface);
  int32_t top = 0;
  for (const W::LaidOutLine& line : layout.lines) {
    Check(line.top >= top, "lines go down");
    top = line.top + line.height;
    for (const W::LaidOutPiece& piece : line.pieces) {
      Check(piece.x >= 0 && piece.x + piece.width <= kWidth, "pieces lie within the width");
    }
  }
  Check(layout.height == top, "the layout's height is its last line's end");
  return 0;
}
