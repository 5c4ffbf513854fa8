// DejaVu Sans in its four styles, each face read once; the fallback font stands in for a file
// the system lacks, so that a text is drawn in some face whatever is installed.
#include "Corvanta/Frontend/Window/SheetTypeface.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "Corvanta/Frontend/Resources/Font.h"
#include "Corvanta/Platform/Fonts/Face.h"

namespace Corvanta::Frontend::Window {
namespace {

namespace Fonts = Platform::Fonts;

// The order is fixed by the index in Sized: bold adds 1 and italic adds 2, so bold italic is 3.
const char* const kFacePaths[4] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
};

// Measures and draws through Sized, which must be asked before each use of a face, since one face
// serves many sizes. Where it gives no face, Width is 0, the heights fall back on the style's size
// and Draw does nothing, so layouts still get usable line heights.
class SystemTypeface final : public SheetTypeface {
 public:
  int32_t Width(std::string_view utf8, const TextStyle& style) override {
    Fonts::Face* face = Sized(style);
    return face ? int32_t(std::ceil(face->MeasureText(utf8))) : 0;
  }
  int32_t LineHeight(const TextStyle& style) override {
    Fonts::Face* face = Sized(style);
    if (!face) return int32_t(std::ceil(style.size));
    Fonts::LineMetrics metrics = face->Metrics();
    // The descender is negative below the baseline, so subtracting adds it: 11.1 and -2.8 make
    // 13.9, rounded up to 14.
    return int32_t(std::ceil(metrics.ascender - metrics.descender));
  }
  int32_t Ascent(const TextStyle& style) override {
    Fonts::Face* face = Sized(style);
    return face ? int32_t(std::ceil(face->Metrics().ascender)) : int32_t(std::ceil(style.size));
  }
  void Draw(Platform::Draw::Frame& frame, std::string_view utf8, const TextStyle& style, Vector2I topLeft,
            uint32_t colour) override {
    Fonts::Face* face = Sized(style);
    if (!face || utf8.empty()) return;
    const int32_t width = Width(utf8, style) + 2;  // an italic's last glyph leans out
    const int32_t height = LineHeight(style);
    const RectI target = Platform::Draw::Intersect(frame.Clip(), {topLeft.y, topLeft.x, topLeft.y + height,
                                                                  topLeft.x + width});
    if (target.IsEmpty()) return;
    // The mask holds the whole text and starts at topLeft, while the loops below visit just the
    // part inside the clip; hence the subtraction in mask.At.
    Fonts::Coverage mask(width, height);
    // The text is placed by its baseline, Ascent below the mask's top.
    face->DrawText(utf8, 0, float(Ascent(style)), mask);
    const uint32_t red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    for (int32_t y = target.top; y < target.bottom; ++y) {
      uint32_t* row = frame.Row(y);
      for (int32_t x = target.left; x < target.right; ++x) {
        const uint32_t a = mask.At(x - topLeft.x, y - topLeft.y);
        if (!a) continue;
        const uint32_t under = row[x];
        // Adding 127 rounds to nearest: a coverage of 128 from 0 to 255 gives 32767 / 255 = 128,
        // and full coverage gives the new colour exactly.
        auto mix = [a](uint32_t from, uint32_t to) { return (from * (255 - a) + to * a + 127) / 255; };
        row[x] = 0xFF000000u | mix((under >> 16) & 0xFF, red) << 16 | mix((under >> 8) & 0xFF, green) << 8 |
                 mix(under & 0xFF, blue);
      }
    }
  }

 private:
  Fonts::Face* Sized(const TextStyle& style) {
    const int32_t index = (style.bold ? 1 : 0) + (style.italic ? 2 : 0);
    if (!tried_[index]) {
      // Set before loading, so a face that failed isn't read again, and its message printed again,
      // at each measurement.
      tried_[index] = true;
      std::string error;
      faces_[index] = Fonts::Face::FromFile(kFacePaths[index], &error);
      // The same fallback file serves whichever style is missing, so bold and italic may then look
      // alike.
      if (!faces_[index]) faces_[index] = Fonts::Face::FromFile(kFallbackFontPath, &error);
      if (!faces_[index]) fprintf(stderr, "SheetTypeface - no face for the sheets' texts: %s\n", error.c_str());
    }
    Fonts::Face* face = faces_[index].get();
    if (face && !face->SetSize(style.size)) return nullptr;
    return face;
  }

  std::unique_ptr<Fonts::Face> faces_[4];
  bool tried_[4] = {};
};

}  // namespace

SheetTypeface& GetSheetTypeface() {
  // Made on the first call and kept until the program ends, so callers may hold the reference.
  static SystemTypeface typeface;
  return typeface;
}

}  // namespace Corvanta::Frontend::Window
