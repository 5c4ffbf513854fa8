// Shared by the face's operations: FreeType's objects and the UTF-8 reader.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Corvanta::Platform::Fonts {

// One glyph at one size: its advance and, once drawn, its coverage (0-255, rows back to back).
struct Glyph {
  FT_Pos advance = 0;  // 26.6 pixels
  bool loaded = false;  // false: FreeType could not load it (no room, nothing drawn)
  bool rendered = false;
  int32_t left = 0;  // from the pen to the bitmap's left column
  int32_t top = 0;   // from the baseline up to the bitmap's top row
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> coverage;
};

struct FaceState {
  std::vector<uint8_t> bytes;  // FreeType reads the face from them for its whole life
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_F26Dot6 size = 0;  // the current size, in 26.6 points
  // The glyphs met at the current size; emptied when the size changes or it grows too large.
  std::unordered_map<FT_UInt, Glyph> glyphs;
  ~FaceState();
};

namespace Internal {

constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at text[*at], moving *at past it; a byte that starts no valid
// sequence (a stray continuation, an overlong form, a surrogate, a value above U+10FFFF, a cut
// sequence) is U+FFFD and moves *at by one.
char32_t NextCodePoint(std::string_view text, size_t* at);

// What every glyph load of ours asks: light hinting, pinned, so that measuring and drawing agree.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT;

}  // namespace Internal
}  // namespace Corvanta::Platform::Fonts
