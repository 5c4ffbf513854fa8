// Wide strings for fitting text to a width: one wide character per UTF-8 character, so that a cut
// between wide characters never splits a character.
//
// Bytes that start no valid sequence (a stray continuation byte, a cut or overlong sequence, a
// surrogate or a value above U+10FFFF) become one wide character each: the byte widened as a
// signed char, a negative value no character has. Because only sequences that encode back to the
// same bytes are decoded, WideToString gives every string back unchanged.
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {
namespace {
// The length of the valid sequence at text[i] and its code point; 0 when none starts there.
size_t DecodeUtf8(const std::string& text, size_t i, uint32_t* codePoint) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length;
  uint32_t value;
  uint32_t minimum;
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    value = (value << 6) | (c & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

bool IsEncodable(int64_t c) { return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }
}  // namespace

std::wstring StringToWide(std::string text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t codePoint;
    if (size_t length = DecodeUtf8(text, i, &codePoint)) {
      wide.push_back(wchar_t(codePoint));
      i += length;
    } else {
      wide.push_back(wchar_t(static_cast<signed char>(text[i])));
      ++i;
    }
  }
  return wide;
}

std::string WideToString(std::wstring text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    const int64_t c = int64_t(w);
    if (IsEncodable(c)) AppendUtf8(out, uint32_t(c));
    else out.push_back(char(c & 0xFF));  // a byte kept as it was, or a value no character has
  }
  return out;
}

}  // namespace Corvanta::Installer
