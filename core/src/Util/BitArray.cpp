/*
 * Checks that bits 0 to lastIndex are all set, whole bytes first, then the low bits of the next
 * byte. A negative index means an empty range and passes.
 */
#include <cstring>

#include "Corvanta/Util.h"

namespace Corvanta::Util::BitArray {

bool AllSet(const uint64_t* words, int64_t lastIndex) {
  if (lastIndex < 0) return true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(words);
  uint64_t count = uint64_t(lastIndex) + 1;
  uint64_t whole = count / 8;
  for (uint64_t i = 0; i < whole; ++i)
    if (bytes[i] != 0xFF) return false;
  unsigned rest = unsigned(count % 8);
  if (rest == 0) return true;
  // For lastIndex 10, count is 11: one whole byte, rest 3, mask 0x07.
  uint8_t mask = uint8_t((1u << rest) - 1);
  return (bytes[whole] & mask) == mask;
}

}  // namespace Corvanta::Util::BitArray
