// The small operations on an open file's cell: reading, sizing, spans, passing references on,
// letting go of archives.
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
// Turns calls on a caller's cell into work on the handle behind it. The read, size, reserve and
// span calls check the cell, fill an IORequest, send it through the handle's stack and take the
// answer out of the same request. IOHandleCopyRef and ReleaseIOHandle instead keep the count
// right: one cell stands for one reference.
bool EmptyCell(const char* operation) {
  return Corvanta::Varko::Fail(SFILE_ERROR_INVALID_HANDLE, "%s - SFILE_ERROR_INVALID_HANDLE", operation);
}
}  // namespace

bool IOHandleRead(ArchiveFileHandle* cell, void* buffer, uint64_t position, uint32_t length, uint32_t* count) {
  if (count) *count = 0;
  if (!cell || !cell->io) return EmptyCell("IOHandleRead");
  IORequest request = MakeIORequest(kIORead, cell->io);
  request.buffer = buffer;
  request.offset = position;
  request.length = length;
  if (!SendIORequest(cell->io, &request)) return false;
  // The layers replace the length asked for with the length done, so 100 bytes wanted at offset
  // 950 of a 1000-byte memory file give true and a count of 50.
  if (count) *count = request.length;
  return true;
}

uint64_t IOHandleGetSize(ArchiveFileHandle* cell) {
  // All ones marks failure, which leaves 0 free to mean an empty file.
  if (!cell || !cell->io) return ~uint64_t(0);
  IORequest request = MakeIORequest(kIOGetSize, cell->io);
  return SendIORequest(cell->io, &request) ? request.offset : ~uint64_t(0);
}

bool IOHandleReserveSize(ArchiveFileHandle* cell, uint64_t size) {
  if (!cell || !cell->io) return EmptyCell("IOHandleReserveSize");
  IORequest request = MakeIORequest(kIOSetSize, cell->io);
  request.offset = size;
  request.flags = kIOSetSizeReserve;
  return SendIORequest(cell->io, &request);
}

bool IOHandleDetachArchive(ArchiveFileHandle* cell) {
  if (!cell || !cell->io) return EmptyCell("IOHandleDetachArchive");
  return IOHandleDetachArchive(cell->io);
}

void IOHandleCopyRef(ArchiveFileHandle** target, ArchiveFileHandle* source) {
  *target = nullptr;
  if (!source || !source->io) return;
  ArchiveFileHandle* cell = NewArchiveFileHandle(source->io);
  if (!cell) return;
  // The reference is added only once the cell exists, so a failed allocation leaves the count
  // untouched.
  AddIOHandleRef(source->io);
  *target = cell;
}

bool ReleaseIOHandle(ArchiveFileHandle** cell) {
  if (!cell || !*cell) return true;
  // Read before the cell goes, because freeing the cell does not give back its reference.
  IOHandle* handle = (*cell)->io;
  FreeArchiveFileHandle(*cell);
  *cell = nullptr;
  bool closed = true;
  if (handle) ReleaseIOHandleRef(handle, &closed);
  return closed;
}

bool IOHandleGetPhysicalSpan(ArchiveFileHandle* cell, uint64_t* offset, uint32_t* length, uint8_t checkTables) {
  if (!cell || !cell->io || !cell->io->stack) return false;
  IORequest request = MakeIORequest(kIOPhysicalSpan, cell->io);
  // Offset and length go in and come out; the caller's values change only on success.
  request.offset = *offset;
  request.length = *length;
  request.flags = checkTables;
  if (!SendIORequest(cell->io, &request)) return false;
  *offset = request.offset;
  *length = request.length;
  return true;
}

}  // namespace System_Varko
