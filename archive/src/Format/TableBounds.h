// Limits on what a header may ask the table loader to allocate, and the byte ranges of the stored
// tables. Header values are never trusted: a table is read only when its count is within the
// caps below and its stored bytes lie inside the archive.
//
// The caps: 2^22 blocks (256 MiB of in-memory entries) and 2^23 hash slots, the size the hash
// table rebuild chooses for that many blocks (the smallest power of two not below 4/3 of them);
// 256 MiB for the data of one HET or BET table, which holds any table of 2^22 entries.
#pragma once
#include <cstdint>

#include "Format/ArchiveHeader.h"

namespace Corvanta::Varko {

constexpr uint32_t kMaxBlockCount = 1u << 22;
constexpr uint32_t kMaxHashCount = 1u << 23;
constexpr uint64_t kMaxExtendedTableData = uint64_t{1} << 28;

// Where a stored table lies and how large it is stored and in memory. storedSize differs from
// fullSize exactly when the table is stored compressed.
struct TableRange {
  uint64_t position;
  uint64_t storedSize;
  uint64_t fullSize;
};

// Each fills *range and answers null when the table can be read from an archive of
// `archiveBytes` bytes (counted from the header), else a short reason. A compressed table needs
// its stored bytes inside the archive, and expands to no more than its full size.
const char* HashTableRange(const ArchiveHeader& header, uint64_t archiveBytes, TableRange* range);
const char* BlockTableRange(const ArchiveHeader& header, uint64_t archiveBytes, TableRange* range);
// Only for a header with a hi-block table.
const char* HiBlockTableRange(const ArchiveHeader& header, uint64_t archiveBytes, TableRange* range);
// A stored HET or BET image: its extended header and data inside the archive, and no more data
// than the cap allows. The full size is not known before the image is read (0 here).
const char* ExtendedTableRange(uint64_t position, uint64_t storedSize, uint64_t archiveBytes, TableRange* range);

// Whether [position, position + size) lies inside `archiveBytes`, without overflow.
inline bool InsideArchive(uint64_t position, uint64_t size, uint64_t archiveBytes) {
  return position <= archiveBytes && size <= archiveBytes - position;
}

}  // namespace Corvanta::Varko
