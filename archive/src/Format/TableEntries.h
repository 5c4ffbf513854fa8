// The 16-byte records of the classic hash and block tables as bytes (little-endian).
#pragma once
#include <cstddef>
#include <cstdint>

#include "Corvanta/Archive/SFile.h"
#include "Format/ArchiveHeader.h"

namespace Corvanta::Varko {

constexpr size_t kTableEntrySize = 16;

// Reads `count` records from count * 16 bytes. Byte 11 of each hash entry is kept as stored.
void LoadHashEntries(const uint8_t* bytes, size_t count, HashEntry* out);
void StoreHashEntries(const HashEntry* entries, size_t count, uint8_t* out);
void LoadBlockEntries(const uint8_t* bytes, size_t count, BlockEntry* out);
void StoreBlockEntries(const BlockEntry* entries, size_t count, uint8_t* out);

// A block entry of the stored table: the low 32 bits of the position and of both sizes.
inline BlockEntry ToBlockEntry(const FileEntry& entry) {
  return {static_cast<uint32_t>(entry.position), static_cast<uint32_t>(entry.storedSize),
          static_cast<uint32_t>(entry.fileSize), entry.flags};
}
inline FileEntry ToFileEntry(const BlockEntry& block) {
  FileEntry entry{};
  entry.position = block.positionLow;
  entry.storedSize = block.storedSize;
  entry.fileSize = block.fileSize;
  entry.flags = block.flags;
  return entry;
}

}  // namespace Corvanta::Varko
