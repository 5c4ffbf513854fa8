/*
 * Resolves a name to a block of the given archive, opens it, and reads an opened file whole into
 * memory; closing the handle is left to the caller, whether or not the read worked.
 */
#include "Special/OpenOwnFile.h"

#include <new>

#include "Archive/Archive.h"
#include "Files/Files.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {

OwnFile OpenOwnFile(Archive* archive, const char* name, ArchiveFileHandle** out, FileEntry* entry) {
  *out = nullptr;
  const int64_t block = FindBlockIndex(archive, name);
  if (block < 0 || !GetFileEntry(entry, archive, uint32_t(block)) || !(entry->flags & kFileExists) ||
      (entry->flags & kFileDeleteMarker))
    return OwnFile::kAbsent;
  if (!OpenArchivedFile(name, archive->handle, archive, entry, uint32_t(block), 0, out)) return OwnFile::kFailed;
  return OwnFile::kOpened;
}

bool ReadWholeOwnFile(ArchiveFileHandle* cell, uint64_t limit, std::vector<uint8_t>* bytes) {
  const uint64_t size = SFileGetFileSize(cell);
  // All ones is the size call's failure value, and the read below takes a 32-bit length; these
  // tests must come before the allocation.
  if (size == ~uint64_t(0) || size > limit || size > UINT32_MAX) return false;
  try {
    bytes->assign(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (size == 0) return true;
  uint32_t count = 0;
  return SFileReadFile(cell, bytes->data(), uint32_t(size), &count) && count == size;
}

}  // namespace Corvanta::Varko
