// The data images of HET and BET tables, as LoadHETTable and LoadBETTable read them.
#include <cstring>

#include "Corvanta/ByteOrder.h"
#include "HetBet/HetBet.h"

namespace Corvanta::Varko {
namespace {

using ByteOrder::StoreLe32;

// An array's bytes, or `fill` for an array that was never created.
void CopyArray(const BitArray& array, uint64_t bits, uint8_t fill, uint8_t* out) {
  uint64_t bytes = BitArray::ByteSize(bits);
  // Both the bit count and the byte count must match what the header announces; an array of
  // another shape is replaced by the fill as well, so the image keeps its computed size.
  if (array.bitCount == bits && array.bytes.size() == bytes) {
    if (bytes) std::memcpy(out, array.bytes.data(), bytes);
  } else {
    std::memset(out, fill, bytes);
  }
}

}  // namespace

// The counts are widened before multiplying: 0x10000 entries of 0x10000 bits would wrap to 0 in 32
// bits. The parts added here must stay the ones SaveBlockTableToBuffer writes.
uint64_t BETImageSize(const BETTable& bet) {
  return kBetHeaderSize + 4 * uint64_t{bet.flagList.size()} +
         BitArray::ByteSize(uint64_t{bet.entryCount} * bet.entrySize) +
         BitArray::ByteSize(uint64_t{bet.entryCount} * bet.nameHash2Bits);
}

uint64_t HETImageSize(const HETTable& het) {
  return kHetHeaderSize + uint64_t{het.slotCount} + BitArray::ByteSize(uint64_t{het.slotCount} * het.indexBits);
}

bool SaveBlockTableToBuffer(const BETTable& bet, uint8_t* buffer, size_t size) {
  const uint64_t imageSize = BETImageSize(bet);
  // The header stores the image size in 32 bits, so a larger image cannot be described. A refusal
  // leaves the buffer untouched.
  if (imageSize > size || imageSize > UINT32_MAX) return false;
  const uint64_t entryBits = uint64_t{bet.entryCount} * bet.entrySize;
  const uint64_t hashBits = uint64_t{bet.entryCount} * bet.nameHash2Bits;
  // The order is the format: LoadBETTable picks these words by index, so moving one breaks every
  // image already written.
  const uint32_t header[19] = {static_cast<uint32_t>(imageSize), bet.entryCount, bet.archiveFlags, bet.entrySize,
                               bet.positionIndex, bet.fileSizeIndex, bet.storedSizeIndex, bet.flagIndexIndex,
                               bet.reservedIndex, bet.positionBits, bet.fileSizeBits, bet.storedSizeBits,
                               bet.flagIndexBits, bet.reservedBits, bet.nameHash2Bits, bet.nameHash2Extra,
                               bet.nameHash2Used, static_cast<uint32_t>(BitArray::ByteSize(hashBits)),
                               static_cast<uint32_t>(bet.flagList.size())};
  uint8_t* p = buffer;
  for (uint32_t value : header) StoreLe32(p, value), p += 4;
  for (uint32_t flags : bet.flagList) StoreLe32(p, flags), p += 4;
  CopyArray(bet.entries, entryBits, 0, p);
  p += BitArray::ByteSize(entryBits);
  // A hash array that was not created is still written, as zeros, at its full size.
  CopyArray(bet.nameHash2, hashBits, 0, p);
  return true;
}

bool SaveHashEntryTableToBuffer(const HETTable& het, uint8_t* buffer, size_t size) {
  const uint64_t imageSize = HETImageSize(het);
  if (imageSize > size || imageSize > UINT32_MAX) return false;
  const uint64_t indexBits = uint64_t{het.slotCount} * het.indexBits;
  // Eight words in the order in which LoadHETTable indexes them; the last is the byte size of the
  // index array.
  const uint32_t header[8] = {static_cast<uint32_t>(imageSize), het.entryCount,    het.slotCount,
                              het.hashBits,                     het.indexBits,     het.indexExtraBits,
                              het.indexBitsUsed,                static_cast<uint32_t>(BitArray::ByteSize(indexBits))};
  uint8_t* p = buffer;
  for (uint32_t value : header) StoreLe32(p, value), p += 4;
  // Slots have no fill to fall back on, so the table must really hold slotCount bytes.
  if (het.slotCount) std::memcpy(p, het.slots.data(), het.slotCount);
  // 0xFF is also what LoadHETTable puts in index bytes that an image lacks.
  CopyArray(het.indexes, indexBits, 0xFF, p + het.slotCount);
  return true;
}

}  // namespace Corvanta::Varko
