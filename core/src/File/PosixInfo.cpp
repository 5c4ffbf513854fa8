// File type, information, set information, free space and the lock test of the POSIX layer.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <cerrno>
#include <climits>
#include <cstring>

#include "Corvanta/Error.h"
#include "Corvanta/Time.h"
#include "File/Posix.h"
#include "File/StackInternal.h"

namespace Corvanta::File::Posix {
namespace {
// Nanoseconds since 2000 to whole POSIX seconds, clamped to what a signed 32-bit count can hold.
int64_t ToClampedPosixSeconds(int64_t ns) {
  int64_t seconds = ns / Time::kNsPerSecond;
  // Division truncates toward zero, so times before 2000 need one more step down: -1.5 s gives -1
  // with a negative remainder and becomes -2.
  if (ns % Time::kNsPerSecond < 0) --seconds;  // floor
  seconds += Time::kEpoch2000;
  // The clamp comes after the epoch shift because the 32-bit limit applies to POSIX seconds, not
  // to seconds since 2000.
  if (seconds < INT32_MIN) return INT32_MIN;
  if (seconds > INT32_MAX) return INT32_MAX;
  return seconds;
}

void RefreshHandleInfo(PosixHandle* handle) {
  // A valid record is reused without a system call, except on handles opened with
  // kModeWriteRefresh, which are measured again on every query.
  if (handle->infoValid && !(handle->mode & kModeWriteRefresh)) return;
  struct stat st;
  if (StatDescriptor(handle->fd, &st) != 0) {
    handle->info.type = kTypeNone;
    handle->infoValid = 0;
    return;
  }
  // FillInfoFromStat overwrites both sizes, so they are kept aside and put back when sizeSource
  // points to a nonzero value; time and type still come from the descriptor.
  uint64_t size = handle->info.size, stored = handle->info.storedSize;
  FillInfoFromStat(&handle->info, st);
  if (handle->sizeSource && *handle->sizeSource) {
    handle->info.size = size;
    handle->info.storedSize = stored;
  }
  handle->infoValid = 1;
}
}  // namespace

// The answer is in info->type and the return is 1 even for a null, overlong or missing path, which
// gives kTypeNone without an error record. stat follows links, so a link to a directory counts as
// a directory and a dangling link as nothing.
uint8_t FileType(Layer*, Request* request) {
  Info* info = request->info ? request->info : &request->infoStorage;
  request->info = info;
  Path path(request->path);
  struct stat st;
  if (path.IsNull() || path.Length() >= kMaxPath || ::stat(path.c_str(), &st) != 0)
    info->type = kTypeNone;
  else
    info->type = S_ISDIR(st.st_mode) ? kTypeDirectory : kTypeFile;
  return 1;
}

// A path takes precedence over a handle. By path, the record is filled afresh on each call; by
// handle, the cached record is refreshed if needed.
uint8_t Information(Layer*, Request* request) {
  if (request->path) {
    Info* info = request->info ? request->info : &request->infoStorage;
    request->info = info;
    Path path(request->path);
    struct stat st;
    if (path.Length() >= kMaxPath) {
      info->type = kTypeNone;
      // The path is not null here, so Check fails on the length, records the error and returns
      // false, which becomes 0.
      return path.Check("Posix Info");
    }
    if (::stat(path.c_str(), &st) != 0) {
      Error::SetSystemError(errno);
      info->type = kTypeNone;
      Error::SetLastError(Error::kBadArgument);
      return 0;
    }
    *info = Info{};
    FillInfoFromStat(info, st);
    info->attributes = S_ISDIR(st.st_mode) ? kAttributeDirectory : kAttributeFile;
    // kTypeFile covers everything that is not a directory, devices and FIFOs included; this field
    // tells real regular files apart.
    info->regularFile = S_ISREG(st.st_mode) ? 1 : 0;
    return 1;
  }
  PosixHandle* handle = AsPosix(request->handle);
  if (!handle || handle->fd < 0) {
    Error::SetLastError(Error::kBadArgument);
    return 0;
  }
  RefreshHandleInfo(handle);
  // The caller gets a pointer into the handle, not a copy, so it must not be used after the handle
  // is closed. An info record supplied by the caller is left unfilled.
  request->info = &handle->info;
  if (!handle->info.name) handle->info.name = handle->path;
  if (!handle->infoValid) Error::SetLastError(Error::kBadArgument);
  return handle->infoValid;
}

// Time is set through the handle and attributes through the path. Each part done clears its bit in
// infoMask, and the result is 1 only when no bit is left; when the attributes fail, the time may
// already have changed.
uint8_t SetInformation(Layer*, Request* request) {
  const Info* info = request->info ? request->info : &request->infoStorage;
  if (request->infoMask & kInfoMaskModificationTime) {
    PosixHandle* handle = AsPosix(request->handle);
    if (!handle || handle->fd < 0)
      return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix SetInfo - Invalid handle");
    int64_t seconds = ToClampedPosixSeconds(info->modificationTime);
    struct timeval times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    if (::futimes(handle->fd, times) != 0) {
      int e = errno;
      Error::SetSystemError(e);
      return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix SetInfo (%d) - time - %s", e, handle->path);
    }
    // The cached time is rebuilt from the clamped whole seconds so that it matches what was
    // written: 1.7 s after 2000 is kept as 1 s.
    handle->info.time0 = handle->info.modificationTime = (seconds - Time::kEpoch2000) * Time::kNsPerSecond;
    request->infoMask &= ~kInfoMaskModificationTime;
  }
  if (request->infoMask & kInfoMaskAttributes) {
    Path path(request->path);
    if (!path.Check("Posix SetInfo")) return 0;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 0;
    // Read-only takes every write bit away; clearing it gives back only the owner's.
    mode_t mode = st.st_mode & 07777;
    // For example, 0666 becomes 0444 when made read-only and 0644 when that is cleared, so group
    // and other write bits do not come back.
    mode = (info->attributes & kAttributeReadOnly) ? mode & ~mode_t(0222) : mode | S_IWUSR;
    if (::chmod(path.c_str(), mode) != 0) {
      int e = errno;
      Error::SetSystemError(e);
      return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix SetInfo (%d) - attributes - %s", e,
                         path.c_str());
    }
    request->infoMask &= ~kInfoMaskAttributes;
  }
  return request->infoMask == 0;
}

uint8_t FreeSpace(Layer*, Request* request) {
  Path path(request->path);
  if (path.IsNull() || path.Length() == 0)
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix FreeSpace - No path");
  if (!path.Check("Posix FreeSpace")) return 0;
  // A path that does not exist yet is measured on its nearest existing ancestor.
  char* p = path.get();
  size_t length = path.Length();
  const bool absolute = p[0] == '/';
  for (;;) {
    struct statvfs fs;
    if (::statvfs(p, &fs) == 0) {
      // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks
      // of 4096 bytes give 4096000.
      request->offset = int64_t(uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize));
      return 1;
    }
    // Not even "/" answered: nothing is left to walk up to.
    if (absolute && length == 1) {
      int e = errno;
      Error::SetSystemError(e);
      return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix FreeSpace (%d) - %s", e, request->path);
    }
    while (length > 1 && p[length - 1] == '/') p[--length] = '\0';
    while (length > 0 && p[length - 1] != '/') p[--length] = '\0';
    // Each round cuts one component: "/a/b" becomes "/a", then "/". A relative "x/y" becomes "x",
    // then an empty string, and the working directory is measured instead.
    if (length == 0 && !absolute && ::statvfs(".", &fs) == 0) {
      request->offset = int64_t(uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize));
      return 1;
    }
    if (length == 0)
      return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix FreeSpace - No existing folder - %s",
                         request->path);
    if (length > 1) p[--length] = '\0';  // keep "/" itself
  }
}

uint8_t IsLocked(Layer*, Request* request) {
  if (!request->path || File::GetFileType(request->path) != kTypeFile) {
    Error::SetLastError(Error::kBadArgument);
    return 0;
  }
  // The trial open must reach the disk even when the streaming layer sits on the stack.
  Layer* stack = nullptr;
  FileStack_Streaming::AcquireUnderlyingStack(&stack);
  Handle* handle = nullptr;
  // kModeExisting keeps the trial from creating a file that vanished after the type test. The
  // handle is closed on the same stack before that stack is released.
  bool opened = OpenOnStack(&stack, request->path, kModeExisting | kModeWrite | kModeWriteRefresh, nullptr, &handle);
  if (opened) CloseOnStack(&stack, handle);
  ReleaseLayer(stack);
  // A FIFO or a device passes the type test but is refused by the open: not a regular file.
  if (!opened && Error::GetLastError() == Error::kFileNotFound) {
    Error::SetLastError(Error::kBadArgument);
    return 0;
  }
  // Any other failure to open for writing counts as locked, whatever its cause.
  return !opened;
}

}  // namespace Corvanta::File::Posix
