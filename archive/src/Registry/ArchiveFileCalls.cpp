// The archive's own file: flushing it, handing it out, reopening it, its raw chunk size.
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "IO/IOStack.h"
#include "Registry/Registry.h"

using namespace Corvanta::Varko;

namespace {
// Both callers hold the archive lock and have checked archive->io and archive->io->io, which this
// dereferences untested. Only success or failure comes back; the request itself is dropped.
bool SendToArchiveFile(Archive* archive, uint32_t op) {
  System_Varko::IORequest request = System_Varko::MakeIORequest(op, archive->io->io);
  request.name = archive->io->io->name;
  return System_Varko::SendIORequest(archive->io->io, &request);
}
}  // namespace

bool SFileFlushArchive(ArchiveHandle handle) {
  ArchiveRef archive;
  if (!archive.AcquireLocked(handle)) return false;
  if (!archive->io || !archive->io->io) return true;  // a directory archive has nothing to flush
  return SendToArchiveFile(archive.get(), System_Varko::kIOFlush);
}

// The archive is referenced but not locked here. Since *out is nulled before the lookup, false
// after the argument check goes with a null *out.
bool SFileGetArchiveIOHandle(ArchiveHandle handle, ArchiveFileHandle** out) {
  if (!out) return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileGetArchiveIOHandle - SFILE_ERROR_INVALID_PARAMETER");
  *out = nullptr;
  ArchiveRef archive;
  if (!archive.Acquire(handle)) return false;
  if (!archive->io || !archive->io->io)
    return Fail(SFILE_ERROR_INVALID_HANDLE, "SFileGetArchiveIOHandle - the archive has no file - %s",
                archive->viewSubPath.c_str());
  System_Varko::IOHandleCopyRef(out, archive->io);
  return *out != nullptr;
}

// Reads without the archive lock. A handle that cannot be acquired gives 0, so a caller cannot
// tell it from a stored 0.
uint32_t SFileGetRawChunkSize(ArchiveHandle handle) {
  ArchiveRef archive;
  if (!archive.Acquire(handle)) return 0;
  return archive->rawChunkSizeParam;
}

// Unlike a flush, which succeeds with nothing to do, reopening an archive that has no file is an
// error. The lock is held until the request has been answered.
bool SFileReopenArchiveFile(ArchiveHandle handle) {
  ArchiveRef archive;
  if (!archive.AcquireLocked(handle)) return false;
  if (!archive->io || !archive->io->io)
    return Fail(SFILE_ERROR_INVALID_HANDLE, "SFileReopenArchiveFile - the archive has no file - %s",
                archive->viewSubPath.c_str());
  return SendToArchiveFile(archive.get(), System_Varko::kIOReopen);
}
