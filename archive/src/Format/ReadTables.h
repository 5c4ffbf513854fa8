// Reading the stored tables of an archive through its IO handle (Archive::io), at positions
// counted from the archive header, in the ranges TableBounds gives. Each call answers false for
// bytes that cannot be read or do not make the table, and prints nothing: the table loader
// reports. The caller holds the archive lock.
#pragma once
#include <cstdint>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Format/ArchiveHeader.h"
#include "Format/TableBounds.h"

namespace Corvanta::Varko {

struct Archive;

// Reads exactly `length` bytes. When the header has a raw chunk size their MD5 must be
// `expected`, else the table-repair hook must fetch and verify them again. A read of 0 bytes
// against an all-zero MD5 fails.
[[nodiscard]] bool ReadTableSection(Archive* archive, void* buffer, uint64_t position, uint32_t length,
                                    const uint8_t expected[16]);

// The hash table: deciphered with the hash-table key, expanded when stored compressed, byte 11 of
// every entry cleared. Refused when an entry's block index is neither free nor below the header's
// block count (the deleted marker included).
[[nodiscard]] bool ReadHashTable(Archive* archive, const TableRange& range, std::vector<HashEntry>* out);
// The block table, deciphered with the block-table key and expanded; positions have 32 bits.
[[nodiscard]] bool ReadBlockTable(Archive* archive, const TableRange& range, std::vector<FileEntry>* out);
// Adds bits 32-47 from the hi-block table to the position of every block (one u16 per block).
[[nodiscard]] bool ReadHiBlockTable(Archive* archive, const TableRange& range, std::vector<FileEntry>* blocks);
// A stored HET or BET image with the given signature: its data deciphered with `key` and expanded
// to the data size its extended header gives (at most kMaxExtendedTableData). *compressed tells
// whether that size differs from the stored data.
[[nodiscard]] bool ReadExtendedTable(Archive* archive, const TableRange& range, uint32_t signature, uint32_t key,
                                     const uint8_t expected[16], std::vector<uint8_t>* data, bool* compressed);

}  // namespace Corvanta::Varko
