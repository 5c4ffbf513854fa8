/*
 * Writes each digest byte as two lowercase hex digits, high nibble first; out needs 2 * count + 1
 * chars.
 */
#include "Corvanta/Crypto.h"

namespace Corvanta::Crypto {

void DigestToHex(const uint8_t* digest, size_t count, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < count; ++i) {
    *out++ = kDigits[digest[i] >> 4];
    *out++ = kDigits[digest[i] & 15];
  }
  *out = '\0';
}

}  // namespace Corvanta::Crypto
