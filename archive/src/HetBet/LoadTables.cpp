// HET and BET tables from their data images. Every count and size of an image is checked against
// the image before anything is allocated or copied.
#include <cstring>

#include "Corvanta/ByteOrder.h"
#include "Format/TableBounds.h"
#include "HetBet/HetBet.h"

namespace Corvanta::Varko {

using ByteOrder::LoadLe32;

// Rebuilds HET and BET tables from little-endian images, returning null for an image that fails a
// check or when memory runs out. Both loaders go the same way: they read the header words, widen
// them to 64 bits so that sums and products do not wrap, and test the layout against the table
// size and the given size. Only then is the table created, its arrays reset to a default fill and
// the image bytes copied over them.
std::unique_ptr<HETTable> LoadHETTable(const uint8_t* image, size_t size) {
  if (size < kHetHeaderSize) return nullptr;
  uint32_t field[8];
  for (int i = 0; i < 8; ++i) field[i] = LoadLe32(image + 4 * i);
  const uint64_t tableSize = field[0], slotCount = field[2], indexBits = field[4], indexBitsUsed = field[6];
  const uint64_t arraySize = field[7];
  // The slot count must be the entry count times 100 / 75, rounded down: 3 entries need 4 slots,
  // 10 need 13.
  if (tableSize > size || field[1] > kMaxBlockCount || slotCount != uint64_t{field[1]} * 100 / 75) return nullptr;
  if (indexBits > 32 || indexBitsUsed > indexBits) return nullptr;
  const uint64_t indexTotal = slotCount * indexBits;
  // The index array may be shorter than the slots call for, but not longer.
  if (arraySize > BitArray::ByteSize(indexTotal) || kHetHeaderSize + slotCount + arraySize > tableSize) return nullptr;
  auto het = CreateHETTable(field[1], field[3]);
  if (!het) return nullptr;
  het->indexBits = static_cast<uint32_t>(indexBits);
  het->indexExtraBits = field[5];
  het->indexBitsUsed = static_cast<uint32_t>(indexBitsUsed);
  if (slotCount) std::memcpy(het->slots.data(), image + kHetHeaderSize, slotCount);
  // Reset comes before the copy, so index bytes that a short array leaves out stay 0xFF.
  if (!het->indexes.Reset(indexTotal, 0xFF)) return nullptr;
  if (arraySize) std::memcpy(het->indexes.bytes.data(), image + kHetHeaderSize + slotCount, arraySize);
  return het;
}

// Header word 2 is not read here: the archive flags come from the caller.
std::unique_ptr<BETTable> LoadBETTable(const uint8_t* image, size_t size, uint32_t archiveFlags) {
  if (size < kBetHeaderSize) return nullptr;
  uint32_t field[19];
  for (int i = 0; i < 19; ++i) field[i] = LoadLe32(image + 4 * i);
  const uint64_t tableSize = field[0], entryCount = field[1], entrySize = field[3];
  const uint64_t nameHash2Bits = field[14], nameHash2Used = field[16];
  const uint64_t hashArraySize = field[17], flagCount = field[18];
  if (tableSize > size || entryCount > kMaxBlockCount) return nullptr;

  // Every field must lie inside its entry, so that no entry reads into the next or past the end.
  const struct {
    uint64_t index, bits, maxBits;
  } fields[] = {{field[4], field[9], 64}, {field[5], field[10], 64}, {field[6], field[11], 64},
                {field[7], field[12], 32}, {field[8], field[13], 32}};
  // A field at bit 60 with 8 bits ends at 68, so a 64-bit entry is refused.
  for (const auto& f : fields)
    if (f.bits > f.maxBits || f.index + f.bits > entrySize) return nullptr;
  if (nameHash2Bits > 64 || nameHash2Used > nameHash2Bits) return nullptr;

  const uint64_t entryBits = entryCount * entrySize;
  const uint64_t hashBits = entryCount * nameHash2Bits;
  const uint64_t flagsAt = kBetHeaderSize, entriesAt = flagsAt + 4 * flagCount;
  const uint64_t hashesAt = entriesAt + BitArray::ByteSize(entryBits);
  // The entries must be present in full, since their computed size sets where the hashes start;
  // only the hash array may be short.
  if (hashArraySize > BitArray::ByteSize(hashBits) || hashesAt + hashArraySize > tableSize) return nullptr;

  auto bet = CreateBETTable(field[1], archiveFlags);
  if (!bet) return nullptr;
  bet->entrySize = field[3];
  bet->positionIndex = field[4];
  bet->fileSizeIndex = field[5];
  bet->storedSizeIndex = field[6];
  bet->flagIndexIndex = field[7];
  bet->reservedIndex = field[8];
  bet->positionBits = field[9];
  bet->fileSizeBits = field[10];
  bet->storedSizeBits = field[11];
  bet->flagIndexBits = field[12];
  bet->reservedBits = field[13];
  bet->nameHash2Bits = field[14];
  bet->nameHash2Extra = field[15];
  bet->nameHash2Used = field[16];
  try {
    bet->flagList.resize(flagCount);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (uint64_t i = 0; i < flagCount; ++i) bet->flagList[i] = LoadLe32(image + flagsAt + 4 * i);
  // The zero fill remains in whatever part of the hash array the image does not supply.
  if (!bet->entries.Reset(entryBits, 0) || !bet->nameHash2.Reset(hashBits, 0)) return nullptr;
  if (!bet->entries.bytes.empty()) std::memcpy(bet->entries.bytes.data(), image + entriesAt, bet->entries.bytes.size());
  if (hashArraySize) std::memcpy(bet->nameHash2.bytes.data(), image + hashesAt, hashArraySize);
  return bet;
}

}  // namespace Corvanta::Varko
