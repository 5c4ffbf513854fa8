// Enciphering an entry's stored data for a writer that stores it raw: the exact inverse of what the
// sector reader deciphers, so that the library's own reader is the only judge of the result.
#include <cstring>

#include "Archive/Errors.h"
#include "Corvanta/ByteOrder.h"
#include "Format/TableCipher.h"
#include "Handlers/IOHandler.h"

using Corvanta::Varko::Fail;

bool SFileEncipherStoredData(const char* name, const FileEntry* entry, uint64_t headerOffset, uint32_t sectorSize,
                             uint8_t* stored, size_t size) {
  if (!name || !entry || (!stored && size) || size != entry->storedSize || !(entry->flags & kFileEncryptMask))
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileEncipherStoredData - SFILE_ERROR_INVALID_PARAMETER");
  const uint32_t key = System_Varko::SectorFileKey(name, *entry, headerOffset);
  // The reader takes an entry stored without compression as it lies, enciphered or not.
  if (!(entry->flags & kFileCompressMask))
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileEncipherStoredData - %s is not compressed", name);
  if (entry->flags & kFileSingleUnit) {
    Corvanta::Varko::EncipherBlock(stored, size, key);
    return true;
  }
  if (sectorSize == 0 || entry->fileSize == 0 || entry->fileSize > 0xFFFFFFFF)
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileEncipherStoredData - no sectors for size %llu",
                (unsigned long long)entry->fileSize);
  const uint64_t count = (entry->fileSize - 1) / sectorSize + 1;
  // The offset table ends where sector 0 begins: count + 1 offsets, or count + 2 with the end of a
  // checksum table (which is stored in the clear).
  const uint64_t tableSize = size >= 4 ? Corvanta::ByteOrder::LoadLe32(stored) : 0;
  if (tableSize < (count + 1) * 4 || tableSize > (count + 2) * 4 || tableSize > size)
    return Fail(SFILE_ERROR_FILE_INVALID, "SFileEncipherStoredData - %s holds no sector table", name);
  // Every offset is checked before anything changes, so a refusal leaves the data as it was.
  for (uint64_t k = 0; k < count; ++k) {
    const uint32_t begin = Corvanta::ByteOrder::LoadLe32(stored + k * 4);
    const uint32_t end = Corvanta::ByteOrder::LoadLe32(stored + (k + 1) * 4);
    if (begin < tableSize || end <= begin || end > size)
      return Fail(SFILE_ERROR_FILE_INVALID, "SFileEncipherStoredData - sector %llu of %s lies outside its data",
                  (unsigned long long)k, name);
  }
  for (uint64_t k = 0; k < count; ++k) {
    const uint32_t begin = Corvanta::ByteOrder::LoadLe32(stored + k * 4);
    const uint32_t end = Corvanta::ByteOrder::LoadLe32(stored + (k + 1) * 4);
    Corvanta::Varko::EncipherBlock(stored + begin, end - begin, key + uint32_t(k));
  }
  // The offsets last: the sectors above were found through them.
  Corvanta::Varko::EncipherBlock(stored, size_t(tableSize), key - 1);
  return true;
}
