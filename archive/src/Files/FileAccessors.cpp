// Closing an open file and the small questions about it.
#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "IO/IOStack.h"

// A null handle counts as already closed. The release works on a local copy of the pointer, so the
// caller's own variable keeps its old value and must not be used afterwards.
bool SFileCloseFile(ArchiveFileHandle* cell) {
  if (!cell) return true;
  ArchiveFileHandle* owned = cell;
  return System_Varko::ReleaseIOHandle(&owned);
}

// Buffered data is dropped before the release, since closing first would leave no handle to send
// the request to. The result is that of the close alone.
bool SFileAbortFile(ArchiveFileHandle* cell) {
  if (cell && cell->io) {
    System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIODiscardBuffers, cell->io);
    (void)System_Varko::SendIORequest(cell->io, &request);  // stacks without buffers have nothing to drop
  }
  return SFileCloseFile(cell);
}

uint64_t SFileGetFileSize(ArchiveFileHandle* cell) { return System_Varko::IOHandleGetSize(cell); }

// Without an open file the answer is all ones, because 0 is a possible stored size.
uint64_t SFileGetFileCompressedSize(ArchiveFileHandle* cell) {
  return cell && cell->io ? cell->io->entry.storedSize : ~uint64_t(0);
}

uint32_t SFileGetFileCRC32(ArchiveFileHandle* cell) { return cell && cell->io ? cell->io->entry.crc32 : 0; }

bool SFileIsFileCompressed(ArchiveFileHandle* cell) {
  return cell && cell->io && (cell->io->entry.flags & kFileCompress);
}

// For a file found through a view this is the handle of the archive holding the entry, not the one
// it was found through.
ArchiveHandle SFileGetFileArchive(ArchiveFileHandle* cell) {
  return cell && cell->io && cell->io->archive ? cell->io->archive->handle : 0;
}

bool SFileSetFileSize(ArchiveFileHandle* cell, uint64_t size) {
  if (!cell || !cell->io) return true;
  if (!cell->io->stack) return false;
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIOSetSize, cell->io);
  request.offset = size;
  return System_Varko::SendIORequest(cell->io, &request);
}

bool SFileGetOpenFileEntry(ArchiveFileHandle* cell, FileEntry* out) {
  if (!cell || !cell->io || !out) return false;
  *out = cell->io->entry;
  return true;
}
