/*
 * Turns an archive name into a hash slot, a block index or a stored position. FindBlockIndex
 * probes the classic hash table through FindHashEntry, or asks HET and BET when that table is
 * empty, and GetFilePositionByName reads the resulting block's entry. A view is swapped for its
 * parent first, so the parent's lookup locale and platform decide the match.
 */
#include "Archive/Archive.h"
#include "Format/VRKHashString.h"
#include "HetBet/HetBet.h"
#include "Tables/TableOwner.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {

int64_t FindHashEntry(Archive* archive, const char* name, bool allowFallback) {
  archive = TableOwner(archive);
  (void)InitializeTables(archive);  // a failed load leaves an empty table, which finds nothing
  const std::vector<HashEntry>& table = archive->hashTable;
  if (table.empty()) return -1;
  const size_t mask = table.size() - 1;  // a power of two: the loader refuses any other count
  const size_t start = VRKHashString(name, kHashSlot) & mask;
  if (table[start].blockIndex == kHashEntryFree) return -1;
  const uint32_t hash1 = VRKHashString(name, kHashName1);
  const uint32_t hash2 = VRKHashString(name, kHashName2);
  int64_t fallback = -1;
  size_t i = start;
  do {
    const HashEntry& entry = table[i];
    if (entry.blockIndex == kHashEntryFree) break;
    // A deleted slot is passed over without ending the probe, because names that collided with it
    // may lie further on; only a free slot proves the name absent.
    if (entry.nameHash1 == hash1 && entry.nameHash2 == hash2 && entry.blockIndex != kHashEntryDeleted) {
      const bool localeFits = entry.locale == archive->lookupLocale;
      const bool platformFits = entry.platform == archive->lookupPlatform;
      if (localeFits && platformFits) return int64_t(i);
      // Each later candidate replaces the earlier one, so the last in probe order is the fallback.
      // With lookup locale 7, an entry of locale 0 qualifies and one of locale 9 does not.
      if (allowFallback && (localeFits || entry.locale == 0) && (platformFits || entry.platform == 0))
        fallback = int64_t(i);
    }
    // Wraps at the end: with 8 slots and start 6 the order is 6, 7, 0 to 5. Returning to start
    // ends the search in a table without a free slot.
    i = (i + 1) & mask;
  } while (i != start);
  return fallback;
}

int64_t FindBlockIndex(Archive* archive, const char* name) {
  archive = TableOwner(archive);
  (void)InitializeTables(archive);  // a failed load leaves tables that find nothing
  if (archive->hashTable.empty()) {
    if (!archive->het || !archive->bet) return -1;
    return HETFind(*archive->het, HETNameHash(name), *archive->bet);
  }
  int64_t slot = FindHashEntry(archive, name, true);
  return slot < 0 ? -1 : int64_t{archive->hashTable[size_t(slot)].blockIndex};
}

uint64_t GetFilePositionByName(Archive* archive, const char* name) {
  int64_t block = FindBlockIndex(archive, name);
  FileEntry entry;
  if (block < 0 || !GetFileEntry(&entry, archive, static_cast<uint32_t>(block))) return kNoFilePosition;
  return entry.position;
}

}  // namespace Corvanta::Varko
