/*
 * Turns a block count into a power-of-two slot count between 4 and 0x80000000.
 */
#include "Write/WriteArchive.h"

namespace Corvanta::Varko {

uint32_t HashTableSizeFor(uint32_t blockCount) {
  // Counts from 49153 up would otherwise get 131072 slots; even 65535 blocks leave one slot free.
  if (blockCount >= 32768 && blockCount <= 65535) return 65536;
  const uint64_t wanted = uint64_t(blockCount) * 4 / 3;
  uint64_t size = 4;
  while (size < wanted) size <<= 1;
  return size > 0x80000000u ? 0x80000000u : uint32_t(size);
}

}  // namespace Corvanta::Varko
