// Reading a value line back: the inverse of SRegWriteEscaped, tolerant of any bytes.
#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer::Registry {
namespace {

unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  return 0;  // any other byte inside a run counts as the digit 0
}

}  // namespace

std::string SRegReadEscaped(const char** cursor, const char* end) {
  std::string bytes;
  bool inRun = false, highNibble = true, digitSeen = false;
  const char* p = *cursor;
  for (; p < end && *p != '\n'; ++p) {
    char c = *p;
    if (!inRun) {
      if (c == '%') {
        inRun = true;
        highNibble = true;
        digitSeen = false;
      } else {
        bytes += c;
      }
    } else if (c == '%') {
      if (!digitSeen) bytes += '%';
      inRun = false;
    } else {
      digitSeen = true;
      if (highNibble)
        bytes += char(HexValue(c) << 4);
      else
        bytes.back() = char(bytes.back() | HexValue(c));
      highNibble = !highNibble;
    }
  }
  *cursor = p < end ? p + 1 : p;
  return bytes;
}

}  // namespace Corvanta::Installer::Registry
