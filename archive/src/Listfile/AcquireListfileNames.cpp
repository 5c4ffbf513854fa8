// Building the name list: the listfile's names matched against the hash table (or the HET table).
#include <algorithm>
#include <new>
#include <vector>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/String.h"
#include "Format/ArchiveHeader.h"
#include "Format/VRKHashString.h"
#include "HetBet/HetBet.h"
#include "Listfile/ListfileNames.h"
#include "Listfile/NameOrder.h"
#include "Tables/Listfile.h"
#include "Tables/NamePool.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {
namespace {

constexpr const char* kReservedNames[] = {"(listfile)", "(attributes)", "(signature)", "(patch_metadata)"};

struct UsedEntry {
  uint32_t nameHash1;
  uint32_t nameHash2;
  uint32_t blockIndex;
  bool marked;
};

bool ByHashes(const UsedEntry& a, const UsedEntry& b) {
  return a.nameHash2 != b.nameHash2 ? a.nameHash2 < b.nameHash2 : a.nameHash1 < b.nameHash1;
}

void NamesFromHet(Archive* archive) {
  ListfileWalk walk(archive->namePool.get());
  const char* name;
  bool special;
  while (ListfileNextName(&walk, &name, &special)) {
    if (special) continue;
    int64_t block = archive->bet ? HETFind(*archive->het, HETNameHash(name), *archive->bet) : -1;
    archive->nameList.push_back({name, block < 0 ? kHashEntryFree : uint32_t(block)});
  }
  archive->namesComplete = 1;
}

void ValidateListfile(Archive* archive) {
  std::vector<UsedEntry> used;
  for (const HashEntry& e : archive->hashTable)
    if (e.blockIndex < kHashEntryDeleted) used.push_back({e.nameHash1, e.nameHash2, e.blockIndex, false});
  std::sort(used.begin(), used.end(), ByHashes);
  size_t unmatched = used.size();

  // Marks every entry of the name's pair; the first one found (in table order of equal pairs).
  auto match = [&](const char* name, uint32_t* firstBlock) {
    UsedEntry key{VRKHashString(name, kHashName1), VRKHashString(name, kHashName2), 0, false};
    auto [from, to] = std::equal_range(used.begin(), used.end(), key, ByHashes);
    if (from == to) return false;
    *firstBlock = from->blockIndex;
    for (auto it = from; it != to; ++it) {
      if (!it->marked) --unmatched;
      it->marked = true;
    }
    return true;
  };

  uint32_t block;
  for (const char* reserved : kReservedNames)
    if (match(reserved, &block)) archive->nameList.push_back({reserved, kHashEntryFree});
  if (archive->namePool) {
    for (const char* name : archive->namePool->names) {
      if (!match(name, &block)) {
        PrintStderr("Listfile references unknown file \"%s\"!\n", name);
        continue;
      }
      archive->nameList.push_back({name, block});
    }
  }
  std::sort(archive->nameList.begin(), archive->nameList.end(), ListfileNameLess);
  archive->namesComplete = unmatched == 0;
  if (unmatched) PrintStderr("Archive \"%s\" has an incomplete listfile!\n", archive->path.c_str());
}

}  // namespace

bool AcquireListfileNames(Archive* archive) {
  if (archive->listfileAcquireCount++ >= 1) return archive->namesComplete;
  (void)InitializeTables(archive);  // a failed load leaves empty tables, which every name misses
  try {
    if (!archive->namePool) {
      archive->namePool = std::make_unique<NamePool>();
      // A "(listfile)" that cannot be read leaves the pool empty: the entries stay unnamed.
      (void)LoadListfile(archive->namePool.get(), archive);
    }
    archive->nameList.clear();
    if (archive->hashTable.empty() && archive->het)
      NamesFromHet(archive);
    else
      ValidateListfile(archive);
  } catch (const std::bad_alloc&) {
    archive->nameList.clear();
    archive->namesComplete = 0;
  }
  return archive->namesComplete;
}

void ReleaseListfileNames(Archive* archive) {
  // Never below 0: an extra release must not make the next acquire count its user twice.
  if (archive->listfileAcquireCount > 0) --archive->listfileAcquireCount;
  if (archive->listfileAcquireCount > 0) return;
  archive->nameList.clear();
  archive->namesComplete = 0;
}

}  // namespace Corvanta::Varko
