// The layout of "(attributes)": an 8-byte header {version 100, flags}, then the CRC-32 (N × 4),
// file time (N × 8), MD5 (N × 16) and delta ((N + 6) / 8) blocks whose flags are set, in that
// order, N being the archive's block count with the attributes file as the last block.
#pragma once
#include <cstdint>

#include "Archive/Archive.h"

namespace Corvanta::Varko {

constexpr uint32_t kAttributesVersion = 100;
constexpr uint32_t kAttributesHeaderSize = 8;
constexpr uint32_t kAttributesKnownFlags = kAttributesCrc32 | kAttributesFileTime | kAttributesMd5 | kAttributesDelta;

// One bit for each block but the attributes file itself.
inline uint64_t DeltaBlockSize(uint32_t blocks) { return (uint64_t(blocks) + 6) / 8; }

inline uint64_t AttributesBodySize(uint32_t flags, uint32_t blocks) {
  uint64_t size = 0;
  if (flags & kAttributesCrc32) size += uint64_t(blocks) * 4;
  if (flags & kAttributesFileTime) size += uint64_t(blocks) * 8;
  if (flags & kAttributesMd5) size += uint64_t(blocks) * 16;
  if (flags & kAttributesDelta) size += DeltaBlockSize(blocks);
  return size;
}

// Offsets of the blocks in the file (those of absent blocks are where they would start).
struct AttributeBlocks {
  uint64_t crc, time, md5, delta;
};

inline AttributeBlocks AttributeBlocksOf(uint32_t flags, uint32_t blocks) {
  AttributeBlocks at{};
  at.crc = kAttributesHeaderSize;
  at.time = at.crc + ((flags & kAttributesCrc32) ? uint64_t(blocks) * 4 : 0);
  at.md5 = at.time + ((flags & kAttributesFileTime) ? uint64_t(blocks) * 8 : 0);
  at.delta = at.md5 + ((flags & kAttributesMd5) ? uint64_t(blocks) * 16 : 0);
  return at;
}

}  // namespace Corvanta::Varko
