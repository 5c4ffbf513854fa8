// What the table loader needs of the archived-file layer above it: reading "(attributes)" and
// "(listfile)" of an archive, and repairing a table section whose MD5 does not match.
//
// Each hook may be null: then the attributes are not read, a "(listfile)" that the archive holds
// counts as unreadable, and no repair is possible. SetTableHooks installs a table that must stay
// valid while installed; any thread may call the hooks.
#pragma once
#include <cstdint>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {

struct Archive;
struct NamePool;

enum class ListfileLoad {
  kLoaded,  // the holder has the archive's names
  kAbsent,  // the archive has no "(listfile)", or a delete marker hides it
  kFailed,  // it has one that cannot be read
};

struct TableHooks {
  // Reads "(attributes)" into the archive's tables; with checkLocal its stored range must be on
  // local storage. False when present but unreadable.
  bool (*readAttributes)(Archive* archive, bool checkLocal);
  // Loads the archive's own "(listfile)" into the holder.
  ListfileLoad (*loadListfile)(NamePool* holder, Archive* archive);
  // Fetches the section again and re-reads it into buffer until its MD5 is `expected`.
  bool (*loadAndVerify)(ArchiveFileHandle* cell, void* buffer, uint64_t position, uint32_t length,
                        const uint8_t expected[16]);
};

// Installs the hooks; null restores the built-in table. Returns the table installed before.
const TableHooks* SetTableHooks(const TableHooks* hooks);
const TableHooks& GetTableHooks();

}  // namespace Corvanta::Varko
