/*
 * Turns MD5 digests into text, high half of each byte first so that 0x3A becomes "3A", and tells
 * recorded digests from all-zero ones.
 */
#include "Corvanta/String.h"
#include "Files/Files.h"

namespace Corvanta::Varko {

bool Md5ToText(const uint8_t digest[16], char* buffer, size_t size) {
  if (!buffer || size < 33) return false;
  for (int i = 0; i < 16; ++i) {
    buffer[2 * i] = String::HexDigit(digest[i] >> 4);
    buffer[2 * i + 1] = String::HexDigit(digest[i] & 15);
  }
  buffer[32] = '\0';
  return true;
}

bool HasMd5(const uint8_t digest[16]) {
  for (int i = 0; i < 16; ++i)
    if (digest[i]) return true;
  return false;
}

}  // namespace Corvanta::Varko
