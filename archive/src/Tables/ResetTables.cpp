/*
 * Puts an archive into the loaded state with empty tables, under a lock that must allow re-entry,
 * since a failed load arrives here already holding it. FindHashEntry masks with the slot count
 * minus one, so slotCount must be a power of two.
 */
#include <cstring>

#include "Archive/Archive.h"
#include "HetBet/HetBet.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {

void ResetTables(Archive* archive, uint32_t slotCount) {
  Lock::ScopedLock lock(archive->lock);
  archive->het.reset();
  archive->bet.reset();
  HashEntry free;
  std::memset(&free, 0xFF, sizeof free);
  archive->hashTable.assign(slotCount, free);
  archive->blockTable.clear();
  archive->blockTable.shrink_to_fit();
  archive->header.blockTableCount = 0;
  archive->header.hashTableCount = slotCount;
  archive->md5Index.clear();
  // With the loaded flag set, InitializeTables does not retry a failed load.
  archive->tableFlags |= kTablesLoaded | kTablesMd5IndexBuilt;
  archive->tablesReady.store(1, std::memory_order_release);
}

}  // namespace Corvanta::Varko
