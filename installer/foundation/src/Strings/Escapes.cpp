// Escapes for file URLs and XML text. Both walk the text from its end, so that every escape moves
// only the bytes after it and inserted escapes are never looked at again.
#include <string>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Strings/StringsInternal.h"

namespace Corvanta::Installer {
namespace {
bool NeedsURLEscape(unsigned char c) {
  switch (c) {
    case '"': case '{': case '}': case '<': case '>': case '%': case '#': case '?':
      return true;
    default:
      return c < 33 || c >= 128;
  }
}

const char* XMLEntity(char c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
  }
}
}  // namespace

std::string URLEscape(std::string text) {
  for (size_t i = text.size(); i-- > 0;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!NeedsURLEscape(c)) continue;
    const char escape[3] = {'%', kLowerHexDigits[c >> 4], kLowerHexDigits[c & 0xF]};
    text.replace(i, 1, escape, 3);
  }
  return text;
}

std::string XMLEscape(std::string text) {
  for (size_t i = text.size(); i-- > 0;)
    if (const char* entity = XMLEntity(text[i])) text.replace(i, 1, entity);
  return text;
}

std::string XMLLineText(std::string text) {
  size_t kept = 0;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 32 || c == '\t') text[kept++] = c;
  text.resize(kept);
  return text;
}

}  // namespace Corvanta::Installer
