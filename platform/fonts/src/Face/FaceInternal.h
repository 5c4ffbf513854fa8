// Shared by the face's operations: FreeType's objects and the UTF-8 reader.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string_view>
#include <vector>

namespace Corvanta::Platform::Fonts {

struct FaceState {
  std::vector<uint8_t> bytes;  // FreeType reads the face from them for its whole life
  FT_Library library = nullptr;
  FT_Face face = nullptr;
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
