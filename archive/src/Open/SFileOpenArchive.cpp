// Opening an archive by path or over a file that is already open.
#include <cstring>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Open/OpenArchive.h"
#include "Registry/BasePath.h"
#include "Registry/Registry.h"
#include "WriteCache/WriteCache.h"

namespace Corvanta::Varko {
namespace {

constexpr size_t kPathLimit = 1023;
constexpr size_t kJoinedPathSize = 1024;

int32_t NewestRecordIndex() {
  const Error::Record* r = Error::GetRecords();
  return r ? r->index : -1;
}

// Whether the file API reported an open failure since `newestBefore`.
bool OpenFailedSince(int32_t newestBefore) {
  for (const Error::Record* r = Error::GetRecords(); r && r->index > newestBefore; r = r->next)
    if (r->category == Error::kCategoryFile && r->code == Error::kOpenFailed) return true;
  return false;
}

bool NotFound(const char* path) {
  return Fail(Error::kArchiveFileNotFound, "SFileOpenArchive - SFILE_ERROR_FILE_NOT_FOUND - %s", path);
}

}  // namespace
}  // namespace Corvanta::Varko

using namespace Corvanta;
using namespace Corvanta::Varko;

bool SFileOpenArchive(ArchiveFileHandle* file, const char* path, uint32_t priority, uint32_t flags,
                      ArchiveHandle* out) {
  if (out) *out = 0;
  if (!file || !file->io || !out)
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileOpenArchive - SFILE_ERROR_INVALID_PARAMETER");
  if (!path) path = "";
  auto* archive = new Archive;
  archive->priority = priority;
  archive->flags = flags;
  archive->path.assign(path, strnlen(path, kPathLimit));
  System_Varko::IOHandleCopyRef(&archive->io, file);
  if (!archive->io) {
    delete archive;
    return Fail(Error::kArchiveIoFailed, "SFileOpenArchive - out of memory - %s", path);
  }
  archive->headerOffset = archive->archiveEnd = 0;
  if (!ClaimArchiveSlot(GetRegistry(), archive, nullptr, "SFileOpenArchive", path)) {
    delete archive;
    return false;
  }
  ArchiveHandle handle = 0;
  if (!s_OpenArchive(archive, flags, &handle)) {
    // The open's own reference is the only one; nothing was changed, so nothing is written.
    (void)ReleaseArchivePtr(archive);
    return false;
  }
  archive->openCount.fetch_add(1, std::memory_order_acq_rel);
  *out = handle;
  return true;
}

bool SFileOpenArchive(const char* path, uint32_t priority, uint32_t flags, ArchiveHandle* out) {
  if (out) *out = 0;
  if (!path || !out) return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileOpenArchive - SFILE_ERROR_INVALID_PARAMETER");
  char joined[kJoinedPathSize];
  uint32_t type = File::GetFileType(path);
  if (type == File::kTypeNone && File::GetRootLength(path) == 0 && JoinBasePath(path, joined, sizeof joined)) {
    type = File::GetFileType(joined);
    if (type != File::kTypeNone) path = joined;
  }
  if (type == File::kTypeDirectory) return OpenDirectoryArchive(path, priority, flags, out);
  if (type != File::kTypeFile) return NotFound(path);

  uint32_t ioFlags = System_Varko::kOpenFileRead | 0x8;
  if (flags & kArchiveWritable) ioFlags |= System_Varko::kOpenFileReadWrite;
  if (flags & kArchiveDiskRefresh) ioFlags |= System_Varko::kOpenFileDiskRefresh;
  const int32_t before = NewestRecordIndex();
  ArchiveFileHandle* cell = nullptr;
  if (!System_Varko::OpenFileIO(path, ioFlags, path, &cell)) {
    if (OpenFailedSince(before)) return Fail(Error::kArchiveOpenFailed, "SFileOpenArchive - Open Failed - %s", path);
    return NotFound(path);
  }
  // Only an open that may change the archive puts a backup back: a read-only one never writes.
  // A failed restore has said why and kept its backup; the archive opens as it is.
  if (flags & kArchiveWritable) (void)WriteCache::Restore(cell, false);
  bool opened = SFileOpenArchive(cell, path, priority, flags, out);
  // The archive holds its own reference; a failed close of a read-only file loses nothing.
  (void)System_Varko::ReleaseIOHandle(&cell);
  return opened;
}
