/*
 * Turns a stored size into the bytes it occupies with its digests, and back; the split proves its
 * answer by putting the data size through Room again.
 */
#include "Space/Space.h"

namespace Corvanta::Varko {

uint64_t Room(uint64_t storedSize, uint32_t chunkSize) {
  if (storedSize == 0 || chunkSize == 0) return storedSize;
  const uint64_t chunks = (storedSize - 1) / chunkSize + 1;
  // Sizes come from headers and block tables: a result that would wrap saturates.
  if (chunks > (~uint64_t(0) - storedSize) / 16) return ~uint64_t(0);
  return storedSize + 16 * chunks;
}

bool SplitRawChunkSize(int64_t total, int32_t chunkSize, int64_t* digestBytes) {
  *digestBytes = 0;
  if (total <= 0 || chunkSize < 1) return true;
  const __int128 r = chunkSize;
  // For total 5000 and chunk 4096, k is 1: 32 digest bytes, 4968 of data. Total 4113 also yields
  // 32, but the 4081 left need one digest, so it fails.
  const __int128 k = (r * total - 1) / ((r + 16) * r);
  const __int128 digests = 16 * k + 16;
  *digestBytes = static_cast<int64_t>(digests);
  const __int128 data = total - digests;
  return data > 0 && Room(static_cast<uint64_t>(data), static_cast<uint32_t>(chunkSize)) == static_cast<uint64_t>(total);
}

}  // namespace Corvanta::Varko
