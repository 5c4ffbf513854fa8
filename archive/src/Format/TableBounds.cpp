/*
 * Derives each table's byte range from the header and answers a reason when it cannot be used. A
 * classic table's stored size is the distance to whatever follows it, so the order of the tables
 * matters. Counts are capped before they are multiplied into sizes. The range may already be
 * written when a reason comes back, so only a null answer makes it usable.
 */
#include "Format/TableBounds.h"

#include "Format/HeaderCodec.h"
#include "Format/TableEntries.h"

namespace Corvanta::Varko {
namespace {

const char* CheckClassic(const TableRange& r, uint64_t archiveBytes) {
  if (r.storedSize == 0) return "its stored size is 0";
  if (r.storedSize > r.fullSize) return "its stored size is larger than the table";
  if (!InsideArchive(r.position, r.storedSize, archiveBytes)) return "it lies outside the archive";
  return nullptr;
}

}  // namespace

const char* HashTableRange(const ArchiveHeader& h, uint64_t archiveBytes, TableRange* r) {
  uint32_t count = h.hashTableCount;
  if (count == 0) return "it has no entries";
  // A power of two has a single bit set: 8 & 7 is 0, but 6 & 5 is 4.
  if ((count & (count - 1)) != 0) return "its entry count is not a power of two";
  if (count > kMaxHashCount) return "it has more entries than an archive may have";
  uint64_t hashPos = HashTablePosition(h);
  uint64_t blockPos = BlockTablePosition(h);
  // Must precede the unsigned subtraction below, which would wrap. With positions 0x1000 and
  // 0x1400 the stored size is 1,024, which for 64 entries means uncompressed. Equal positions give
  // 0, which CheckClassic refuses.
  if (blockPos < hashPos) return "it lies behind the block table";
  *r = {hashPos, blockPos - hashPos, uint64_t{count} * kTableEntrySize};
  return CheckClassic(*r, archiveBytes);
}

const char* BlockTableRange(const ArchiveHeader& h, uint64_t archiveBytes, TableRange* r) {
  uint32_t count = h.blockTableCount;
  if (count == 0) return "it has no entries";
  if (count > kMaxBlockCount) return "it has more entries than an archive may have";
  uint64_t blockPos = BlockTablePosition(h);
  // The block table runs up to the hi-block table or, without one, to the end of the archive.
  uint64_t end = h.hiBlockTablePos != 0 ? h.hiBlockTablePos : h.archiveSize64;
  if (end < blockPos) return "its end lies in front of it";
  *r = {blockPos, end - blockPos, uint64_t{count} * kTableEntrySize};
  return CheckClassic(*r, archiveBytes);
}

const char* HiBlockTableRange(const ArchiveHeader& h, uint64_t archiveBytes, TableRange* r) {
  uint32_t count = h.blockTableCount;
  if (count > kMaxBlockCount) return "it has more entries than an archive may have";
  *r = {h.hiBlockTablePos, uint64_t{count} * 2, uint64_t{count} * 2};
  if (!InsideArchive(r->position, r->storedSize, archiveBytes)) return "it lies outside the archive";
  return nullptr;
}

const char* ExtendedTableRange(uint64_t position, uint64_t storedSize, uint64_t archiveBytes, TableRange* r) {
  *r = {position, storedSize, 0};
  if (storedSize < kExtendedTableHeaderSize) return "it is shorter than its header";
  if (storedSize - kExtendedTableHeaderSize > kMaxExtendedTableData) return "it is larger than a table may be";
  if (!InsideArchive(position, storedSize, archiveBytes)) return "it lies outside the archive";
  return nullptr;
}

}  // namespace Corvanta::Varko
