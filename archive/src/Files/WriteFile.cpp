// Writing an open file and changing its entry.
#include <cstring>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Files/Files.h"
#include "IO/IOStack.h"
#include "Registry/Registry.h"

using namespace Corvanta::Varko;

// Writes at the handle's position. The position moves only when the request succeeds, so a failed
// write can be tried again at the same place.
bool SFileWriteFile(ArchiveFileHandle* cell, const void* buffer, uint32_t length) {
  if (!cell || !cell->io) return Fail(SFILE_ERROR_INVALID_HANDLE, "SFileWriteFile - SFILE_ERROR_INVALID_HANDLE");
  System_Varko::IOHandle* handle = cell->io;
  const uint64_t position = handle->position;
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIOWrite, handle);
  // Reads and writes share one request type with a mutable buffer pointer, hence the cast.
  request.buffer = const_cast<void*>(buffer);
  request.offset = position;
  request.length = length;
  if (!System_Varko::SendIORequest(handle, &request)) return false;
  // Computed from the position saved before the request, so a move made by the layers is not
  // counted twice.
  handle->position = position + length;
  return true;
}

bool SFileSetFileTime(ArchiveFileHandle* cell, uint64_t time) {
  if (!cell || !cell->io || !cell->io->archive) return false;
  System_Varko::IOHandle* handle = cell->io;
  Archive* archive = handle->archive;
  // Held from the preparation through the store; StoreFileEntry takes the table owner's lock
  // inside it.
  Corvanta::Lock::ScopedLock hold(archive->lock);
  // A time change is a change of the archive: a read-only one keeps its entries.
  if (!PrepareArchiveForWriting(archive)) return false;
  // The open handle keeps its own copy of the entry, so the copy and the block table are changed
  // together.
  handle->entry.fileTime = time;
  StoreFileEntry(archive, handle->blockIndex, handle->entry);
  return true;
}

// Takes over the fields that describe the content, but not the position, so the entry still points
// at its own stored data.
void SFileSetFileEntry(ArchiveFileHandle* cell, const FileEntry* source) {
  if (!cell || !cell->io || !source || !cell->io->archive) return;
  FileEntry& entry = cell->io->entry;
  const FileEntry copy = *source;  // the source may be this very entry
  entry.storedSize = copy.storedSize;
  entry.fileSize = copy.fileSize;
  entry.flags = copy.flags;
  entry.fileTime = copy.fileTime;
  entry.crc32 = copy.crc32;
  std::memcpy(entry.md5, copy.md5, sizeof entry.md5);
  entry.extraBit = copy.extraBit;
  entry.deltaFlag = copy.deltaFlag;
  StoreFileEntry(cell->io->archive, cell->io->blockIndex, entry);
}
