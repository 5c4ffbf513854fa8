/*
 * Moves the entries in use into a table of another size. An entry holds two name hashes but not
 * the hash that picks its slot, so the names are sorted by those two hashes and searched for each
 * entry. The new table is filled aside and swapped in last, so a failure midway leaves the
 * archive's table and header as they were.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Archive/Archive.h"
#include "Format/TableBounds.h"
#include "Format/VRKHashString.h"
#include "Listfile/ListfileNames.h"

namespace Corvanta::Varko {
namespace {

struct NamedPair {
  uint32_t nameHash1;
  uint32_t nameHash2;
  const char* name;
};

bool ByHashes(const NamedPair& a, const NamedPair& b) {
  return a.nameHash2 != b.nameHash2 ? a.nameHash2 < b.nameHash2 : a.nameHash1 < b.nameHash1;
}

bool Rebuild(Archive* archive, uint32_t newSize) {
  std::vector<NamedPair> names;
  names.reserve(archive->nameList.size());
  for (const ListfileName& n : archive->nameList)
    if (n.name) names.push_back({VRKHashString(n.name, kHashName1), VRKHashString(n.name, kHashName2), n.name});
  std::sort(names.begin(), names.end(), ByHashes);

  HashEntry free;
  // All ones puts the block index at or above kHashEntryDeleted, which the probe below takes as a
  // vacant slot.
  std::memset(&free, 0xFF, sizeof free);
  std::vector<HashEntry> table(newSize, free);
  const uint32_t mask = newSize - 1;
  for (const HashEntry& old : archive->hashTable) {
    if (old.blockIndex >= kHashEntryDeleted) continue;
    NamedPair key{old.nameHash1, old.nameHash2, nullptr};
    auto it = std::lower_bound(names.begin(), names.end(), key, ByHashes);
    if (it == names.end() || it->nameHash1 != old.nameHash1 || it->nameHash2 != old.nameHash2) return false;
    const uint32_t first = VRKHashString(it->name, kHashSlot) & mask;
    uint32_t slot = first;
    while (table[slot].blockIndex < kHashEntryDeleted) {
      // Wraps at the end: with 8 slots the mask is 7, and slot 7 leads to 0.
      slot = (slot + 1) & mask;
      if (slot == first) return false;
    }
    table[slot] = old;
  }
  archive->hashTable.swap(table);
  archive->header.hashTableCount = newSize;
  return true;
}

}  // namespace

bool RebuildHashTable(Archive* archive, uint32_t newSize) {
  // A table larger than the loader accepts would make the written archive unreadable.
  if (newSize == 0 || (newSize & (newSize - 1)) != 0 || newSize > kMaxHashCount) return false;
  bool rebuilt = false;
  if (AcquireListfileNames(archive)) {
    try {
      rebuilt = Rebuild(archive, newSize);
    } catch (const std::bad_alloc&) {
      rebuilt = false;
    }
  }
  // Needed after a failed acquire too, because that call has already counted this user.
  ReleaseListfileNames(archive);
  return rebuilt;
}

}  // namespace Corvanta::Varko
