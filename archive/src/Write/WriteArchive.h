// Writing an archive's changes back: the special files, the tables and the header, once, when the
// last reference of a changed archive goes (the archive's write-back hook).
#pragma once
#include <cstdint>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {

struct Archive;

// The write-back: listfile, attributes, hash-table rebuild, HET and BET (version 2 and later), hash,
// block and hi-block tables, header, flush. Every failure prints its line to standard error and
// makes the result false; the name list is released in every case.
[[nodiscard]] bool WriteArchiveChanges(Archive* archive);

// Writes the in-memory header with the size of its format version at archive position 0.
[[nodiscard]] bool WriteArchiveHeader(Archive* archive);

// The slot count of the rebuilt hash table for a block count.
uint32_t HashTableSizeFor(uint32_t blockCount);

// One MD5 per chunk of `chunkSize` bytes of the stored image, written in chunk order at position.
[[nodiscard]] bool WriteRawChunkMD5s(ArchiveFileHandle* cell, const uint8_t* image, uint64_t position,
                                     uint64_t length, uint32_t chunkSize);

}  // namespace Corvanta::Varko
