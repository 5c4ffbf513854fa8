/*
 * Stores the hash, block and hi-block tables at the used end of the archive and records in the
 * in-memory header where each one went. The hash and block tables are turned into plain images and
 * passed through StoreClassicTable before they are placed; the hi-block table is placed as raw
 * bytes. WriteBlockTable must run before WriteHiBlockTable: it reports whether the latter is
 * needed and zeroes the header fields which that one fills. Both set archiveSize64 to the end of
 * their own table, so the later one decides where the archive ends.
 */
#include <cstring>
#include <vector>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Crypto.h"
#include "Format/StoreTables.h"
#include "Format/TableCipher.h"
#include "Format/TableEntries.h"
#include "Space/Space.h"
#include "Write/ArchiveIO.h"
#include "Write/TableWriters.h"

namespace Corvanta::Varko {
namespace {

constexpr uint64_t kClassicPositionLimit = uint64_t(1) << 48;  // 32 bits and a 16-bit extension

// Places `fullSize` bytes at the used end, writes the stored bytes there and gives back the tail a
// compressed table leaves. The position, or all ones when it failed.
uint64_t PlaceAndWrite(Archive* archive, uint64_t fullSize, const std::vector<uint8_t>& stored, uint8_t md5[16]) {
  const uint64_t position = AllocateArchiveSpace(archive, fullSize, false, true);
  // From 2^48 on, the casts to uint32_t and uint16_t in the callers would drop high bits and the
  // header would point elsewhere.
  if (position == ~uint64_t(0) || position >= kClassicPositionLimit) return ~uint64_t(0);
  if (!WriteArchiveBytes(archive->io, stored.data(), position, stored.size())) return ~uint64_t(0);
  // The digest covers the bytes as they lie in the file, not the plain table.
  Crypto::Md5Digest(md5, stored.data(), stored.size());
  // A 4096-byte image stored in 1000 bytes gives 3096 back.
  TrimLastAllocation(archive, position, fullSize, stored.size(), true);
  return position;
}

}  // namespace

bool WriteHashTable(Archive* archive) {
  ArchiveHeader& h = archive->header;
  const size_t count = archive->hashTable.size();
  std::vector<uint8_t> plain(count * kTableEntrySize), stored;
  StoreHashEntries(archive->hashTable.data(), count, plain.data());
  uint64_t position = ~uint64_t(0);
  // If storing fails, position keeps its all-ones value, so the one check below catches both a
  // failed store and a failed placement.
  if (StoreClassicTable(plain.data(), plain.size(), archive->tableFlags & kTablesCompress, kHashTableKey, &stored))
    position = PlaceAndWrite(archive, plain.size(), stored, h.md5HashTable);
  if (position == ~uint64_t(0)) {
    PrintStderr("*** WriteArchiveChanges: writing hash table failed\n");
    return false;
  }
  // Position 0x123456789A is split into 0x3456789A here and 0x12 in the extension.
  h.hashTablePos = uint32_t(position);
  h.hashTablePosHi = uint16_t(position >> 32);
  h.hashTableCount = uint32_t(count);
  h.hashTableSize = stored.size();
  return true;
}

bool WriteBlockTable(Archive* archive, bool* needsHiBlock) {
  ArchiveHeader& h = archive->header;
  const std::vector<FileEntry>& blocks = archive->blockTable;
  std::vector<BlockEntry> entries(blocks.size());
  *needsHiBlock = false;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // The classic table keeps 32-bit sizes: a larger one would come back as another size.
    if (blocks[i].storedSize > UINT32_MAX || blocks[i].fileSize > UINT32_MAX) {
      PrintStderr("*** WriteBlockTable: block %zu is too large for the block table\n", i);
      PrintStderr("*** WriteArchiveChanges: writing block table failed\n");
      return false;
    }
    if (blocks[i].position >> 32) *needsHiBlock = true;
    entries[i] = ToBlockEntry(blocks[i]);
  }
  std::vector<uint8_t> plain(entries.size() * kTableEntrySize), stored;
  StoreBlockEntries(entries.data(), entries.size(), plain.data());
  uint64_t position = ~uint64_t(0);
  if (StoreClassicTable(plain.data(), plain.size(), archive->tableFlags & kTablesCompress, kBlockTableKey, &stored))
    position = PlaceAndWrite(archive, plain.size(), stored, h.md5BlockTable);
  if (position == ~uint64_t(0)) {
    PrintStderr("*** WriteArchiveChanges: writing block table failed\n");
    return false;
  }
  h.blockTablePos = uint32_t(position);
  h.blockTablePosHi = uint16_t(position >> 32);
  h.blockTableCount = uint32_t(blocks.size());
  h.blockTableSize = stored.size();
  h.archiveSize64 = position + stored.size();
  // Without this reset, the header would keep pointing at an earlier hi-block table when no block
  // needs one now.
  h.hiBlockTablePos = 0;
  h.hiBlockTableSize = 0;
  std::memset(h.md5HiBlockTable, 0, sizeof h.md5HiBlockTable);
  // The false answer stops the write-back before the header is written.
  if (*needsHiBlock && h.formatVersion == 0) {
    PrintStderr("*** WriteBlockTable: archive is unable to support 64 bit offsets\n");
    return false;
  }
  return true;
}

bool WriteHiBlockTable(Archive* archive) {
  ArchiveHeader& h = archive->header;
  const std::vector<FileEntry>& blocks = archive->blockTable;
  std::vector<uint8_t> stored(blocks.size() * 2);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const uint16_t high = uint16_t(blocks[i].position >> 32);
    // Low byte first whatever the host's byte order: a block at 0x12300000000 has high part
    // 0x0123, stored as 23 01.
    stored[2 * i] = uint8_t(high);
    stored[2 * i + 1] = uint8_t(high >> 8);
  }
  // Full and stored size are equal here, so there is no tail to give back.
  const uint64_t position = PlaceAndWrite(archive, stored.size(), stored, h.md5HiBlockTable);
  if (position == ~uint64_t(0)) {
    PrintStderr("*** WriteArchiveChanges: writing extended block table failed\n");
    return false;
  }
  h.hiBlockTablePos = position;
  h.hiBlockTableSize = stored.size();
  h.archiveSize64 = position + stored.size();
  return true;
}

}  // namespace Corvanta::Varko
