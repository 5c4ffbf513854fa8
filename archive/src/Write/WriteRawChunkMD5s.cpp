/*
 * Digests an image held in memory chunk by chunk, then writes the collected digests as one block.
 */
#include <algorithm>
#include <vector>

#include "Corvanta/Crypto.h"
#include "Write/ArchiveIO.h"
#include "Write/WriteArchive.h"

namespace Corvanta::Varko {

bool WriteRawChunkMD5s(ArchiveFileHandle* cell, const uint8_t* image, uint64_t position, uint64_t length,
                       uint32_t chunkSize) {
  if (length == 0 || chunkSize == 0) return true;
  // Rounds up: 10000 bytes in chunks of 4096 make 3 digests, the last over 1808 bytes. A length of
  // 0 would wrap here, hence the early return.
  const uint64_t chunks = (length - 1) / chunkSize + 1;
  std::vector<uint8_t> digests(chunks * 16);
  for (uint64_t i = 0; i < chunks; ++i) {
    const uint64_t start = i * chunkSize;
    Crypto::Md5Digest(digests.data() + 16 * i, image + start, std::min<uint64_t>(chunkSize, length - start));
  }
  return WriteArchiveBytes(cell, digests.data(), position, digests.size());
}

}  // namespace Corvanta::Varko
