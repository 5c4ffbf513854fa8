// The bottom layer over a file on disk, through the core file API (which reports its failures).
#include <cstdint>

#include "Archive/Errors.h"
#include "Corvanta/File.h"
#include "Corvanta/Memory.h"
#include "Corvanta/String.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace File = Corvanta::File;
namespace {

constexpr uint64_t kMaxFilePosition = uint64_t(INT64_MAX);

bool OutOfRange(const char* operation, uint64_t offset) {
  return Corvanta::Varko::Fail(Corvanta::Error::kArchiveInvalidParameter, "%s - offset %llu out of range", operation,
                               (unsigned long long)offset);
}

void SetSizes(IOHandle* handle, uint64_t size) {
  handle->entry.storedSize = size;
  handle->entry.fileSize = size;
}

bool Open(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  const char* path = request->path ? request->path : request->name;
  if (!path)
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveInvalidParameter, "DiskLayer Open - no path");
  File::Handle* file = nullptr;
  if (!File::Open(path, request->flags, &file)) return false;
  char* name = Corvanta::String::Duplicate(path);
  if (!name) {
    (void)File::Close(file);  // nothing was written through it
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveIoFailed, "DiskLayer Open - out of memory - %s", path);
  }
  // A file this open made exclusively is empty: its size needs no question to the disk.
  const uint32_t mode = request->flags;
  File::Info info;
  if ((mode & File::kModeExclusive) && ((mode & File::kModeCreate) || !(mode & File::kModeExisting)))
    SetSizes(handle, 0);
  else if (File::GetInfo(file, &info))
    SetSizes(handle, info.size);
  handle->coreFile = file;
  handle->name = name;
  handle->openMode = request->flags;
  handle->position = 0;
  return true;
}

bool Close(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  Corvanta::Memory::Free(handle->name);
  handle->name = nullptr;
  if (!handle->coreFile) return true;
  // The core gives up its record whether or not the close succeeds: never keep it.
  File::Handle* file = handle->coreFile;
  handle->coreFile = nullptr;
  return File::Close(file);
}

bool Read(IOLayer*, IORequest* request) {
  if (request->offset > kMaxFilePosition) return OutOfRange("DiskLayer Read", request->offset);
  uint32_t count = request->length;
  const bool ok = File::ReadAt(request->handle->coreFile, request->buffer, int64_t(request->offset), &count);
  request->length = ok ? count : 0;
  return ok;
}

bool Write(IOLayer*, IORequest* request) {
  if (request->offset > kMaxFilePosition) return OutOfRange("DiskLayer Write", request->offset);
  uint32_t count = request->length;
  const bool ok = File::WriteAt(request->handle->coreFile, request->buffer, int64_t(request->offset), &count);
  request->length = ok ? count : 0;
  return ok;
}

bool Flush(IOLayer*, IORequest* request) { return File::Flush(request->handle->coreFile); }

bool GetSize(IOLayer*, IORequest* request) {
  // The core answers a size of all ones when it cannot tell; that is a failure, not a size.
  const uint64_t size = File::GetInfoPointer(request->handle->coreFile)->size;
  if (size == ~uint64_t(0)) return false;
  request->offset = size;
  return true;
}

bool SetSize(IOLayer*, IORequest* request) {
  if (request->offset > kMaxFilePosition) return OutOfRange("DiskLayer SetSize", request->offset);
  if (request->flags & kIOSetSizeReserve) return File::Reserve(request->handle->coreFile, request->offset);
  // Every read and write names its offset: the core's position is never used, so it is not moved.
  return File::SetLength(request->handle->coreFile, request->offset);
}

bool SetPosition(IOLayer*, IORequest* request) {
  if (request->offset > kMaxFilePosition) return OutOfRange("DiskLayer SetPosition", request->offset);
  return File::SetPosition(request->handle->coreFile, int64_t(request->offset), 0);
}

// Picks up a file replaced on disk under the same name. The new file is opened before the old one
// is closed, so a failed reopen leaves the handle on the old file; it never creates or truncates.
bool Reopen(IOLayer*, IORequest* request) {
  IOHandle* handle = request->handle;
  if (!handle->coreFile) return false;
  const char* current = File::GetInfoPointer(handle->coreFile)->name;
  char* name = Corvanta::String::Duplicate(current);
  if (!name)
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveIoFailed, "DiskLayer Reopen - no file name");
  constexpr uint32_t kCreating = File::kModeCreate | File::kModeExclusive | File::kModeTruncate |
                                 File::kModeDeleteOnOpen | File::kModePreallocateFast | File::kModePreallocateSlow;
  const uint32_t mode = (handle->openMode & ~kCreating) | File::kModeExisting;
  File::Handle* fresh = nullptr;
  const bool opened = File::Open(name, mode, &fresh);
  Corvanta::Memory::Free(name);
  if (!opened) return false;
  File::Handle* old = handle->coreFile;
  handle->coreFile = fresh;
  File::Info info;
  if (File::GetInfo(fresh, &info)) SetSizes(handle, info.size);
  return File::Close(old);
}

constexpr IOLayer kDiskLayer = {
    kLayerDisk, nullptr, {Open, Close, Read, Write, Flush, GetSize, SetSize, SetPosition, Reopen, nullptr, nullptr}, {}};

}  // namespace

const IOLayer* DiskLayerTable() { return &kDiskLayer; }

}  // namespace System_Varko
