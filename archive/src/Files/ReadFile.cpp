// Reading an open file at its position, with the repair and re-read of a failed read, and seeking.
#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/Thread.h"
#include "Files/Files.h"
#include "IO/IOStack.h"
#include "Repair/Repair.h"

using namespace Corvanta::Varko;
namespace Error = Corvanta::Error;
namespace Thread = Corvanta::Thread;

namespace {

// The pauses after each failed re-read of a repaired file.
constexpr uint32_t kRereadPausesMs[] = {100, 200, 500, 1000, 1000};

bool ReadAt(ArchiveFileHandle* cell, void* buffer, uint64_t position, uint32_t length, uint32_t* done) {
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIORead, cell->io);
  request.buffer = buffer;
  request.offset = position;
  request.length = length;
  const bool ok = System_Varko::SendIORequest(cell->io, &request);
  *done = ok ? request.length : 0;
  return ok;
}

}  // namespace

namespace Corvanta::Varko {

bool RepairFileInPlace(ArchiveFileHandle* cell) {
  if (!cell || !cell->io) return false;
  System_Varko::IOHandle* handle = cell->io;
  const char* name = handle->name ? handle->name : "";
  if (!handle->repairable) {
    if (handle->archive)
      LogRepairOnDemand("Repair of %s # %s: failed due to incomplete patch chain.\n", handle->archive->path.c_str(),
                        name);
    else
      LogRepairOnDemand("Repair of %s: failed due to incomplete patch chain.\n", name);
    return false;
  }
  if (!SFileRepair(cell)) return false;
  handle->repaired = 1;
  return true;
}

bool RepairFile(ArchiveFileHandle* cell) {
  if (RepairFileInPlace(cell)) return true;
  if (!cell || !cell->io || !cell->io->repairable) return false;
  System_Varko::IOHandle* handle = cell->io;
  const char* name = handle->name ? handle->name : "";
  if (!SFileCachePurge(cell)) return false;
  // An identical copy from an archive further down takes the damaged one's place; without the
  // file's MD5 no copy can be told to be identical, and another version must not stand in.
  if (!HasMd5(handle->entry.md5)) return false;
  const ArchiveHandle from = handle->foundIn ? handle->foundIn : handle->archive ? handle->archive->handle : 0;
  ArchiveFileHandle* copy = nullptr;
  if (SFileOpenFileEx(from, name, handle->entry.md5, kOpenBelow, &copy, nullptr, -1) == kFileResultFailed)
    return false;
  std::swap(cell->io, copy->io);
  cell->io->repaired = 1;
  (void)SFileCloseFile(copy);  // the damaged copy was only read
  return true;
}

}  // namespace Corvanta::Varko

bool SFileReadFile(ArchiveFileHandle* cell, void* buffer, uint32_t length, uint32_t* count) {
  if (count) *count = 0;
  if (!cell || !cell->io) return Fail(SFILE_ERROR_INVALID_HANDLE, "SFileReadFile - SFILE_ERROR_INVALID_HANDLE");
  const uint64_t position = cell->io->position;
  const uint64_t size = SFileGetFileSize(cell);
  // A size that cannot be had (a handle whose layers are gone) is no end of the file.
  if (size == ~uint64_t(0))
    return Fail(Error::kArchiveIoFailed, "SFileReadFile - no size - %s", cell->io->name ? cell->io->name : "");
  if (int64_t(position) >= int64_t(size)) {
    FailQuiet(Error::kArchiveEndOfFile);
    return count != nullptr;
  }
  uint32_t done = 0;
  bool ok = ReadAt(cell, buffer, position, length, &done);
  if (!ok) {
    if (RepairFile(cell)) {
      for (uint32_t attempt = 0; attempt < 5; ++attempt) {
        if ((ok = ReadAt(cell, buffer, position, length, &done))) break;
        Thread::SleepMs(kRereadPausesMs[attempt]);
        if (attempt == 4 || !RepairFile(cell)) break;
      }
    } else {
      ok = ReadAt(cell, buffer, position, length, &done);
    }
  }
  // The layers below may have moved it already; the read's own count decides.
  cell->io->position = position + done;
  if (count) *count = done;
  if (done != length) FailQuiet(Error::kArchiveEndOfFile);
  if (ok) return true;
  const System_Varko::IOHandle* handle = cell->io;
  if (handle->archive && handle->archive->io)
    Record(0, "SFileReadFile - %s - %s", handle->archive->path.c_str(), handle->name ? handle->name : "");
  else
    Record(0, "SFileReadFile - %s", handle->name ? handle->name : "");
  return false;
}

uint32_t SFileSetFilePointer(ArchiveFileHandle* cell, int64_t distance, uint32_t method) {
  if (!cell || !cell->io) return 0;
  uint64_t base = 0;
  if (method == kSeekCurrent) base = cell->io->position;
  else if (method == kSeekEnd) base = SFileGetFileSize(cell);
  uint64_t position;
  if (distance < 0) {
    const uint64_t back = uint64_t(-(distance + 1)) + 1;
    position = back > base ? 0 : base - back;
  } else {
    position = base + uint64_t(distance);
  }
  cell->io->position = position;
  return uint32_t(position);
}
