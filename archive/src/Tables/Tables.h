// An archive's tables in memory: loading them once, finding names, and the block entries.
//
// An archive keeps its tables in the classic shape (Archive::hashTable, Archive::blockTable) or
// the new one (Archive::het, Archive::bet). Every call here loads them first when needed; the
// load runs once per archive under the archive lock, so that two first callers cannot both load.
// Once loaded, the tables of a read-only archive are only read, by any thread; a writer changes
// them under the archive lock. A view answers from its parent's tables (Archive::parentArchive).
// The extra and delta bits of the entries are set by any thread through SetEntryExtraBit and
// SetEntryDeltaFlag; read them through GetFileEntry.
#pragma once
#include <cstdint>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {

struct Archive;

// GetFilePositionByName's answer for a name it cannot find.
constexpr uint64_t kNoFilePosition = 0x7FFFFFFFFFFFFFFF;
// The slot count of a created archive's empty hash table.
constexpr uint32_t kCreatedHashTableSize = 65536;

// True when the tables are (or already were) usable. A failed load prints why on standard error
// and leaves the archive empty but usable: lookups find nothing.
[[nodiscard]] bool InitializeTables(Archive* archive);

// The hash slot of the name in the classic shape, or -1. An entry of the lookup locale and
// platform wins; with allowFallback one of locale or platform 0 serves when no exact one exists.
int64_t FindHashEntry(Archive* archive, const char* name, bool allowFallback);
// The name's block index in either shape (classic with fallback, else HET), or -1.
int64_t FindBlockIndex(Archive* archive, const char* name);

// Blocks in either shape.
uint32_t BlockCount(Archive* archive);
// The block's entry from either shape; false (and *out zeroed) for a block outside the table.
[[nodiscard]] bool GetFileEntry(FileEntry* out, Archive* archive, uint32_t blockIndex);
// The stored position of the named file, or kNoFilePosition.
uint64_t GetFilePositionByName(Archive* archive, const char* name);

// The per-entry bits; a block outside the table is ignored. In the new shape the extra bit is
// kept only with archive flag 0x200 and the delta bit only with 0x1000 (and is never cleared).
void SetEntryExtraBit(Archive* archive, uint32_t blockIndex, uint8_t value);
void SetEntryDeltaFlag(Archive* archive, uint32_t blockIndex, uint8_t value);

// Fills Archive::md5Index once per load with the blocks whose exists bit is set.
void BuildMD5Index(Archive* archive);

// Drops both shapes and leaves `slotCount` empty hash slots and no block: the state after a
// failed load (1 slot) or of a created archive (kCreatedHashTableSize).
void ResetTables(Archive* archive, uint32_t slotCount);

}  // namespace Corvanta::Varko
