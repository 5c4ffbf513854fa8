// The tracker's escaping: letters, digits and "-./_" stay, every other byte becomes %XX.
#include "Corvanta/Network/Report.h"
#include "Corvanta/String.h"

namespace Corvanta::Report::Tracker {

// The high half comes first: 0x25 gives "25".
std::string HexByte(uint8_t byte) { return {String::HexDigit(byte >> 4), String::HexDigit(byte & 15)}; }

std::string HexString(const uint8_t* bytes, size_t length) {
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) out += HexByte(bytes[i]);
  return out;
}

// The length is explicit, so a zero byte does not end the text but becomes "%00". '%' itself
// becomes "%25", so text must be escaped exactly once.
std::string UrlEscape(const void* bytes, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = p[i];
    // Explicit ASCII ranges do not depend on the locale; bytes above 127 are escaped one by one.
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '/' || c == '_';
    if (keep)
      out += char(c);
    else
      out += '%' + HexByte(c);
  }
  return out;
}

}  // namespace Corvanta::Report::Tracker
