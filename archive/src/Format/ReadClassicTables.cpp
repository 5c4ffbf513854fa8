/*
 * Turns the stored hash, block and hi-block tables into in-memory entries. The hash and block
 * tables share one path: read and check against the header's MD5, decipher, expand if needed, then
 * decode the 16-byte records. The hi-block table skips the cipher and only adds to positions, so
 * ReadBlockTable must have filled the entries first. Running out of memory is answered with false,
 * like bad input.
 */
#include <new>

#include "Archive/Archive.h"
#include "Format/ReadTables.h"
#include "Format/TableCipher.h"
#include "Format/TableCompression.h"
#include "Format/TableEntries.h"

namespace Corvanta::Varko {
namespace {

// The plain bytes of a classic table: read, deciphered, expanded to the full size.
bool ReadClassic(Archive* archive, const TableRange& range, uint32_t key, const uint8_t expected[16],
                 std::vector<uint8_t>* plain) {
  try {
    std::vector<uint8_t> stored(range.storedSize);
    if (!ReadTableSection(archive, stored.data(), range.position, static_cast<uint32_t>(range.storedSize), expected))
      return false;
    DecipherBlock(stored.data(), stored.size(), key);
    // 1,024 entries fill 16,384 bytes: stored in just as many they are moved out as they are,
    // stored in fewer they are expanded.
    if (range.storedSize == range.fullSize) {
      *plain = std::move(stored);
      return true;
    }
    plain->resize(range.fullSize);
    return DecompressTable(stored.data(), stored.size(), plain->data(), plain->size());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

bool ReadHashTable(Archive* archive, const TableRange& range, std::vector<HashEntry>* out) {
  std::vector<uint8_t> plain;
  if (!ReadClassic(archive, range, kHashTableKey, archive->header.md5HashTable, &plain)) return false;
  size_t count = plain.size() / kTableEntrySize;
  try {
    out->resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  LoadHashEntries(plain.data(), count, out->data());
  for (HashEntry& entry : *out) {
    entry.reserved = 0;
    // One bad entry refuses the whole table: with a block count of 100, index 99 passes and 100
    // empties the output.
    if (entry.blockIndex != kHashEntryFree && entry.blockIndex >= archive->header.blockTableCount) {
      out->clear();
      return false;
    }
  }
  return true;
}

bool ReadBlockTable(Archive* archive, const TableRange& range, std::vector<FileEntry>* out) {
  std::vector<uint8_t> plain;
  if (!ReadClassic(archive, range, kBlockTableKey, archive->header.md5BlockTable, &plain)) return false;
  size_t count = plain.size() / kTableEntrySize;
  try {
    std::vector<BlockEntry> blocks(count);
    LoadBlockEntries(plain.data(), count, blocks.data());
    out->resize(count);
    for (size_t i = 0; i < count; ++i) (*out)[i] = ToFileEntry(blocks[i]);
  } catch (const std::bad_alloc&) {
    out->clear();
    return false;
  }
  return true;
}

bool ReadHiBlockTable(Archive* archive, const TableRange& range, std::vector<FileEntry>* blocks) {
  // 1,000 blocks need exactly 2,000 stored bytes; this also keeps the loop below inside the
  // buffer.
  if (range.storedSize != uint64_t{blocks->size()} * 2) return false;
  try {
    std::vector<uint8_t> stored(range.storedSize);
    if (!ReadTableSection(archive, stored.data(), range.position, static_cast<uint32_t>(stored.size()),
                          archive->header.md5HiBlockTable))
      return false;
    for (size_t i = 0; i < blocks->size(); ++i) {
      // Little-endian: bytes 01 00 give 1, which adds 0x100000000 to the position. A second call
      // on the same entries would add it again.
      uint64_t high = stored[2 * i] | stored[2 * i + 1] << 8;
      (*blocks)[i].position += high << 32;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace Corvanta::Varko
