// Text to a legal URL string: what is legal stays, every other byte is escaped as UTF-8 %XX.
#include <cctype>
#include <cstring>

#include "Corvanta/Network/URL.h"
#include "Corvanta/String.h"

namespace Corvanta::URL {
namespace {
// Unreserved characters and the delimiters of RFC 3986.
bool Legal(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c && std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
}
}  // namespace

std::string EscapeURL(const char* text) {
  std::string out;
  if (!text) return out;
  out.reserve(std::strlen(text));
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // An escape already written stays as it is, so that escaped values reach the server unchanged.
    bool escape = *p == '%' && std::isxdigit(p[1]) && std::isxdigit(p[2]);
    if (Legal(*p) || escape) {
      out += char(*p);
      continue;
    }
    out += '%';
    out += String::HexDigit(*p >> 4);
    out += String::HexDigit(*p & 15);
  }
  return out;
}

}  // namespace Corvanta::URL
