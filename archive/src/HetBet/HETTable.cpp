// Creating a HET, and finding and entering names in it: linear probing from the slot the hash
// chooses, each used slot holding the top 8 bits of its name's hash.
#include <new>

#include "Format/TableBounds.h"
#include "HetBet/HetBet.h"

namespace Corvanta::Varko {
namespace {

struct HashParts {
  uint32_t startSlot;
  uint8_t slotByte;    // never 0: the or-mask sets the top bit of the hash
  uint64_t nameHash2;  // the low hashBits - 8 bits, kept in the BET
};

HashParts PartsOf(const HETTable& het, uint64_t nameHash) {
  uint64_t h = (nameHash & het.andMask) | het.orMask;
  return {static_cast<uint32_t>(h % het.slotCount), static_cast<uint8_t>(h >> (het.hashBits - 8)),
          h & (het.andMask >> 8)};
}

// The block index held in a slot and that block's name hash 2, when both can be read.
bool SlotEntry(const HETTable& het, uint32_t slot, const BETTable& bet, uint64_t* block, uint64_t* nameHash2) {
  return GetBitsValue(het.indexes, uint64_t{slot} * het.indexBits, het.indexBitsUsed, block) &&
         *block < bet.entryCount &&
         GetBitsValue(bet.nameHash2, *block * bet.nameHash2Bits, bet.nameHash2Used, nameHash2);
}

}  // namespace

void SetHETHashBits(HETTable* het, uint32_t hashBits) {
  het->hashBits = hashBits;
  het->andMask = hashBits >= 64 ? ~uint64_t{0} : (uint64_t{1} << hashBits) - 1;
  het->orMask = uint64_t{1} << (hashBits - 1);
}

std::unique_ptr<HETTable> CreateHETTable(uint32_t entryCount, uint32_t hashBits) {
  if (entryCount > kMaxBlockCount || hashBits < 8 || hashBits > 64) return nullptr;
  auto het = std::unique_ptr<HETTable>(new (std::nothrow) HETTable);
  if (!het) return nullptr;
  het->entryCount = entryCount;
  het->slotCount = static_cast<uint32_t>(uint64_t{entryCount} * 100 / 75);
  het->indexBits = BitLength64(entryCount);
  het->indexBitsUsed = het->indexBits;
  SetHETHashBits(het.get(), hashBits);
  try {
    het->slots.assign(het->slotCount, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return het;
}

int64_t HETFind(const HETTable& het, uint64_t nameHash, const BETTable& bet) {
  if (het.slotCount == 0) return -1;
  HashParts parts = PartsOf(het, nameHash);
  uint32_t slot = parts.startSlot;
  for (uint32_t probed = 0; probed < het.slotCount; ++probed) {
    uint8_t byte = het.slots[slot];
    if (byte == 0) return -1;
    uint64_t block, nameHash2;
    if (byte == parts.slotByte && SlotEntry(het, slot, bet, &block, &nameHash2) && nameHash2 == parts.nameHash2)
      return static_cast<int64_t>(block);
    if (++slot == het.slotCount) slot = 0;
  }
  return -1;
}

bool HETInsert(HETTable* het, const char* name, uint32_t blockIndex, BETTable* bet) {
  if (het->slotCount == 0 || blockIndex >= bet->entryCount || BitLength64(blockIndex) > het->indexBitsUsed)
    return false;
  uint64_t hashField = uint64_t{blockIndex} * bet->nameHash2Bits;
  if (!FieldFits(bet->nameHash2, hashField, bet->nameHash2Used)) return false;
  if (het->indexes.bytes.empty() && !het->indexes.Reset(uint64_t{het->slotCount} * het->indexBits, 0xFF))
    return false;
  HashParts parts = PartsOf(*het, HETNameHash(name));
  uint32_t slot = parts.startSlot;
  for (uint32_t probed = 0; probed < het->slotCount; ++probed) {
    uint8_t byte = het->slots[slot];
    if (byte == 0) {
      if (!SetBitsValue(&het->indexes, uint64_t{slot} * het->indexBits, het->indexBitsUsed, blockIndex) ||
          !SetBitsValue(&bet->nameHash2, hashField, bet->nameHash2Used, parts.nameHash2))
        return false;
      het->slots[slot] = parts.slotByte;
      return true;
    }
    uint64_t block, nameHash2;
    if (byte == parts.slotByte && SlotEntry(*het, slot, *bet, &block, &nameHash2) && nameHash2 == parts.nameHash2)
      return false;  // the same name, or a collision of every hash bit
    if (++slot == het->slotCount) slot = 0;
  }
  return false;  // full
}

}  // namespace Corvanta::Varko
