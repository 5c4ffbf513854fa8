// The archive's name list: every listfile name with its block index, kept while enumerators and
// writers need it, and the hash-table rebuild that needs the names. The caller holds the archive
// lock.
#pragma once
#include <cstdint>

namespace Corvanta::Varko {

struct Archive;
struct NamePool;

// Counts one more user of the name list and builds the list on the first acquire (tables loaded,
// "(listfile)" read and checked against the hash table). The result is the names-complete flag:
// true only when every hash entry in use has a name.
[[nodiscard]] bool AcquireListfileNames(Archive* archive);
// Counts one user less; the last one empties the list and clears the complete flag (the pool
// stays with its texts).
void ReleaseListfileNames(Archive* archive);

// Stores a copy of the text in the pool (chunks of 260,000 bytes) and appends it to the pool's
// names; the stored text, or null without memory or for a text that no chunk can hold.
const char* AddListfileName(NamePool* pool, const char* text);

// Rebuilds the classic hash table at `newSize` slots (a power of two) from the name list; the
// header records the new size. False, with the old table in place, when the names are incomplete,
// an entry has no name or the entries do not fit.
[[nodiscard]] bool RebuildHashTable(Archive* archive, uint32_t newSize);

}  // namespace Corvanta::Varko
