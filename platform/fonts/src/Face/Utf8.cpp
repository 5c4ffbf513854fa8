/*
 * Decodes UTF-8 one code point at a time: the lead byte picks the length and the smallest value
 * that length may carry, and each continuation byte adds six bits.
 */
#include "Face/FaceInternal.h"

namespace Corvanta::Platform::Fonts::Internal {

char32_t NextCodePoint(std::string_view text, size_t* at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*at);
  size_t length;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    ++*at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++*at;
    return kReplacement;
  }
  // *at must lie inside the text on entry, so this subtraction cannot wrap.
  if (text.size() - *at < length) {
    ++*at;
    return kReplacement;
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(*at + i);
    if ((next & 0xC0) != 0x80) {
      ++*at;
      return kReplacement;
    }
    value = value << 6 | (next & 0x3F);
  }
  // C0 AF gives 0x2F, below the two-byte minimum 0x80, and is refused.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++*at;
    return kReplacement;
  }
  *at += length;
  return value;
}

}  // namespace Corvanta::Platform::Fonts::Internal
