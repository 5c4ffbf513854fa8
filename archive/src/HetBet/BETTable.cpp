// Creating a BET and packing and unpacking its entries.
#include <atomic>
#include <new>

#include "Format/TableBounds.h"
#include "HetBet/HetBet.h"

namespace Corvanta::Varko {
namespace {

bool Fits(uint64_t value, uint32_t bits) { return BitLength64(value) <= bits; }

// The index of a flag word in the flag list, or -1. A crafted block table may hold millions of
// distinct words, so the list is searched through a map; a hit is checked against the list and a
// miss searched again, so that a map left over from another list never answers.
int64_t FlagIndexOf(BETTable* bet, uint32_t flags) {
  auto found = bet->flagIndex.find(flags);
  if (found != bet->flagIndex.end() && found->second < bet->flagList.size() && bet->flagList[found->second] == flags)
    return found->second;
  bet->flagIndex.clear();
  int64_t index = -1;
  for (size_t i = bet->flagList.size(); i-- > 0;) {
    bet->flagIndex[bet->flagList[i]] = static_cast<uint32_t>(i);
    if (bet->flagList[i] == flags) index = int64_t(i);
  }
  return index;
}

}  // namespace

std::unique_ptr<BETTable> CreateBETTable(uint32_t entryCount, uint32_t archiveFlags) {
  if (entryCount > kMaxBlockCount) return nullptr;
  auto bet = std::unique_ptr<BETTable>(new (std::nothrow) BETTable);
  if (!bet) return nullptr;
  bet->entryCount = entryCount;
  bet->archiveFlags = archiveFlags;
  try {
    if ((archiveFlags & kArchiveBetExtraBit) && !bet->extraBits.Reset(entryCount, 0)) return nullptr;
    if ((archiveFlags & kArchiveBetDelta) && !bet->deltaBits.Reset(entryCount, 0)) return nullptr;
    if (archiveFlags & kArchiveBetCrc32) bet->crc32.assign(entryCount, 0);
    if (archiveFlags & kArchiveBetFileTime) bet->fileTime.assign(entryCount, 0);
    if (archiveFlags & kArchiveBetMd5) bet->md5.assign(entryCount, {});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return bet;
}

bool BETSetEntry(BETTable* bet, uint32_t index, const FileEntry& entry) {
  if (index >= bet->entryCount) return false;
  if (!Fits(entry.position, bet->positionBits) || !Fits(entry.fileSize, bet->fileSizeBits) ||
      !Fits(entry.storedSize, bet->storedSizeBits))
    return false;
  // One flag word is implied for every entry; any other word must be in the list too.
  int64_t flagIndex = FlagIndexOf(bet, entry.flags);
  if (flagIndex < 0 || (bet->flagList.size() >= 2 && !Fits(uint64_t(flagIndex), bet->flagIndexBits))) return false;
  if (bet->entries.bytes.empty() && !bet->entries.Reset(uint64_t{bet->entryCount} * bet->entrySize, 0)) return false;
  uint64_t base = uint64_t{index} * bet->entrySize;
  bool stored = SetBitsValue(&bet->entries, base + bet->positionIndex, bet->positionBits, entry.position) &&
                SetBitsValue(&bet->entries, base + bet->fileSizeIndex, bet->fileSizeBits, entry.fileSize) &&
                SetBitsValue(&bet->entries, base + bet->storedSizeIndex, bet->storedSizeBits, entry.storedSize);
  if (stored && bet->flagList.size() >= 2)
    stored = SetBitsValue(&bet->entries, base + bet->flagIndexIndex, bet->flagIndexBits, uint64_t(flagIndex));
  return stored;
}

bool BETGetEntry(const BETTable& bet, uint32_t index, FileEntry* out) {
  *out = FileEntry{};
  if (index >= bet.entryCount) return false;
  uint64_t base = uint64_t{index} * bet.entrySize;
  if (!GetBitsValue(bet.entries, base + bet.positionIndex, bet.positionBits, &out->position) ||
      !GetBitsValue(bet.entries, base + bet.fileSizeIndex, bet.fileSizeBits, &out->fileSize) ||
      !GetBitsValue(bet.entries, base + bet.storedSizeIndex, bet.storedSizeBits, &out->storedSize))
    return false;
  if (bet.extraBits.bitCount > index) out->extraBit = LoadBitAtomic(bet.extraBits, index);
  if (bet.flagList.size() == 1) {
    out->flags = bet.flagList[0];
    return true;
  }
  uint64_t flagIndex;
  if (!GetBitsValue(bet.entries, base + bet.flagIndexIndex, bet.flagIndexBits, &flagIndex) ||
      flagIndex >= bet.flagList.size())
    return false;
  out->flags = bet.flagList[flagIndex];
  return true;
}

}  // namespace Corvanta::Varko
