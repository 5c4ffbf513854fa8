// Block entries from either shape, and the per-entry bits that any thread may change.
#include <atomic>
#include <cstring>

#include "Archive/Archive.h"
#include "HetBet/HetBet.h"
#include "Tables/TableOwner.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {
namespace {

uint8_t LoadByte(const uint8_t& byte) {
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(byte)).load(std::memory_order_relaxed);
}
void StoreByte(uint8_t& byte, uint8_t value) { std::atomic_ref<uint8_t>(byte).store(value, std::memory_order_relaxed); }

}  // namespace

uint32_t BlockCount(Archive* archive) {
  archive = TableOwner(archive);
  (void)InitializeTables(archive);  // a failed load leaves no block
  return archive->bet ? archive->bet->entryCount : static_cast<uint32_t>(archive->blockTable.size());
}

bool GetFileEntry(FileEntry* out, Archive* archive, uint32_t i) {
  archive = TableOwner(archive);
  (void)InitializeTables(archive);  // a failed load leaves no block
  if (const BETTable* bet = archive->bet.get()) {
    if (!BETGetEntry(*bet, i, out)) {
      *out = FileEntry{};
      return false;
    }
    if (!bet->crc32.empty()) out->crc32 = bet->crc32[i];
    if (!bet->fileTime.empty()) out->fileTime = bet->fileTime[i];
    if (!bet->md5.empty()) std::memcpy(out->md5, bet->md5[i].data(), 16);
    if (bet->deltaBits.bitCount > i) out->deltaFlag = LoadBitAtomic(bet->deltaBits, i);
    return true;
  }
  if (i >= archive->blockTable.size()) {
    *out = FileEntry{};
    return false;
  }
  // Field by field: the two bits may be changing under another thread.
  const FileEntry& entry = archive->blockTable[i];
  out->position = entry.position;
  out->storedSize = entry.storedSize;
  out->fileSize = entry.fileSize;
  out->flags = entry.flags;
  out->fileTime = entry.fileTime;
  out->crc32 = entry.crc32;
  std::memcpy(out->md5, entry.md5, 16);
  out->extraBit = LoadByte(entry.extraBit);
  out->deltaFlag = LoadByte(entry.deltaFlag);
  return true;
}

void SetEntryExtraBit(Archive* archive, uint32_t i, uint8_t value) {
  archive = TableOwner(archive);
  (void)InitializeTables(archive);  // a failed load leaves no block to mark
  if (BETTable* bet = archive->bet.get()) {
    if ((bet->archiveFlags & kArchiveBetExtraBit) && bet->extraBits.bitCount > i)
      StoreBitAtomic(&bet->extraBits, i, value != 0);
    return;
  }
  if (i < archive->blockTable.size()) StoreByte(archive->blockTable[i].extraBit, value);
}

void SetEntryDeltaFlag(Archive* archive, uint32_t i, uint8_t value) {
  archive = TableOwner(archive);
  (void)InitializeTables(archive);  // a failed load leaves no block to mark
  if (BETTable* bet = archive->bet.get()) {
    if (value && (bet->archiveFlags & kArchiveBetDelta) && bet->deltaBits.bitCount > i)
      StoreBitAtomic(&bet->deltaBits, i, true);
    return;
  }
  if (i < archive->blockTable.size()) StoreByte(archive->blockTable[i].deltaFlag, value);
}

}  // namespace Corvanta::Varko
