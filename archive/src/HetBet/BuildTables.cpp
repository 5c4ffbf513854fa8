// The new shape built from the classic tables: the BET from the block list, the HET from the
// listfile's names found in the hash list.
#include <unordered_set>

#include "Archive/Archive.h"
#include "HetBet/HetBet.h"
#include "Tables/Listfile.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {
namespace {

// The slot byte keeps the top 8 of the 64 hash bits, which leaves 56 for the BET's name hash 2.
constexpr uint32_t kBuiltNameHash2Bits = kHetHashBits - 8;

struct BETMaxima {
  int64_t position = 0, storedSize = 0, fileSize = 0;  // compared as signed values
  std::vector<uint32_t> flags;                         // distinct, in order of first appearance
};

bool BETCollectMaxima(const std::vector<FileEntry>& blocks, BETMaxima* maxima) {
  std::unordered_set<uint32_t> seen;
  try {
    for (const FileEntry& entry : blocks) {
      // A value with its top bit set counts as negative here and cannot raise the maximum. It
      // needs 64 bits, more than the field then gets, so BETSetEntry refuses it and the build
      // fails.
      maxima->position = std::max(maxima->position, int64_t(entry.position));
      maxima->storedSize = std::max(maxima->storedSize, int64_t(entry.storedSize));
      maxima->fileSize = std::max(maxima->fileSize, int64_t(entry.fileSize));
      if (seen.insert(entry.flags).second) maxima->flags.push_back(entry.flags);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Lays the fields end to end, each as wide as its largest value. Maxima of 1000 for position, 300
// for file size and 200 for stored size, with three flag words, give widths 10, 9, 8 and 2,
// offsets 0, 10, 19 and 27, and an entry of 29 bits.
void BETComputeLayout(BETTable* bet, BETMaxima&& maxima) {
  bet->positionBits = BitLength64(uint64_t(maxima.position));
  bet->fileSizeBits = BitLength64(uint64_t(maxima.fileSize));
  bet->storedSizeBits = BitLength64(uint64_t(maxima.storedSize));
  bet->flagIndexBits = maxima.flags.size() >= 2 ? BitLength64(maxima.flags.size()) : 0;
  bet->reservedBits = 0;
  bet->positionIndex = 0;
  bet->fileSizeIndex = bet->positionIndex + bet->positionBits;
  bet->storedSizeIndex = bet->fileSizeIndex + bet->fileSizeBits;
  bet->flagIndexIndex = bet->storedSizeIndex + bet->storedSizeBits;
  bet->reservedIndex = bet->flagIndexIndex + bet->flagIndexBits;
  bet->entrySize = bet->reservedIndex + bet->reservedBits;
  bet->flagList = std::move(maxima.flags);
}

}  // namespace

bool BuildBETFromBlockTable(Archive* archive, bool dropClassic) {
  const std::vector<FileEntry>& blocks = archive->blockTable;
  std::unique_ptr<BETTable> bet = CreateBETTable(static_cast<uint32_t>(blocks.size()), archive->flags);
  BETMaxima maxima;
  if (!bet || blocks.size() > UINT32_MAX || !BETCollectMaxima(blocks, &maxima)) return false;
  BETComputeLayout(bet.get(), std::move(maxima));
  for (uint32_t i = 0; i < bet->entryCount; ++i)
    if (!BETSetEntry(bet.get(), i, blocks[i])) return false;
  // The archive gets the table only once every entry is packed, so a failure leaves its tables as
  // they were. The block list is emptied last because blocks refers to it.
  archive->bet = std::move(bet);
  if (dropClassic) {
    archive->blockTable.clear();
    archive->blockTable.shrink_to_fit();
  }
  return true;
}

bool GrowHETHashBits(Archive* archive, uint32_t* hashBits) {
  HETTable* het = archive->het.get();
  BETTable* bet = archive->bet.get();
  if (!het || !bet || *hashBits >= 64) return false;
  // Slots filled with the old width cannot be kept: the start slot, the slot byte and name hash 2
  // are all derived from it.
  std::fill(het->slots.begin(), het->slots.end(), 0);
  het->indexes.Clear();
  SetHETHashBits(het, *hashBits + 1);
  if (!bet->nameHash2.Reset(uint64_t{bet->entryCount} * (bet->nameHash2Bits + 1), 0)) return false;
  bet->nameHash2Bits += 1;
  bet->nameHash2Used += 1;
  *hashBits += 1;
  return true;
}

bool BuildHETFromListfile(Archive* archive, uint32_t hashBits, const char* text, size_t length, bool* noListfile) {
  if (noListfile) *noListfile = false;
  if (!archive->het || !archive->bet) return false;
  NamePool pool;
  if (text) {
    if (!SetListfileText(&pool, text, length)) return false;
  } else {
    switch (LoadListfile(&pool, archive)) {
      case ListfileLoad::kLoaded: break;
      case ListfileLoad::kAbsent:
        if (noListfile) *noListfile = true;
        // A missing listfile counts as success, so the caller must look at *noListfile to tell it
        // from a filled table.
        return true;
      case ListfileLoad::kFailed: return false;
    }
  }
  // Growing empties the HET, so each round enters the names again from the start. A build that
  // starts at 64 bits cannot grow, and its first refused insert ends it in failure.
  for (;;) {
    ListfileWalk walk(&pool);
    const char* name;
    bool special;
    bool inserted = true;
    while (inserted && ListfileNextName(&walk, &name, &special)) {
      int64_t slot = FindHashEntry(archive, name, true);
      if (slot < 0) {
        if (special) continue;
        return false;  // a listed name the archive does not hold
      }
      inserted = HETInsert(archive->het.get(), name, archive->hashTable[size_t(slot)].blockIndex, archive->bet.get());
    }
    if (inserted) return true;
    if (!GrowHETHashBits(archive, &hashBits)) return false;
  }
}

bool BuildHETTable(Archive* archive, const char* text, size_t length, bool dropClassic) {
  BETTable* bet = archive->bet.get();
  if (!bet) return false;
  // HETInsert writes into this array and refuses a block whose field does not fit, so it is sized
  // before any name goes in.
  if (!bet->nameHash2.Reset(uint64_t{bet->entryCount} * kBuiltNameHash2Bits, 0)) return false;
  bet->nameHash2Bits = kBuiltNameHash2Bits;
  bet->nameHash2Extra = 0;
  bet->nameHash2Used = kBuiltNameHash2Bits;
  archive->het = CreateHETTable(bet->entryCount, kHetHashBits);
  if (!archive->het) return false;
  bool noListfile = false;
  if (!BuildHETFromListfile(archive, kHetHashBits, text, length, &noListfile) || noListfile) {
    // Without names the HET would find nothing; the classic hash list keeps finding them.
    archive->het.reset();
    // True when only the listfile was missing: the build then succeeds without a HET.
    return noListfile;
  }
  if (dropClassic) {
    archive->hashTable.clear();
    archive->hashTable.shrink_to_fit();
  }
  return true;
}

}  // namespace Corvanta::Varko
