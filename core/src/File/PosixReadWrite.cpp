// Reads and writes of the POSIX layer (ops 76, 80, 116, 120).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>

#include "Corvanta/Error.h"
#include "Corvanta/Test/FileTesting.h"
#include "File/Posix.h"

namespace Corvanta::File::Posix {
namespace {
std::atomic<Testing::PreadFunction> preadHook{nullptr};
std::atomic<Testing::PwriteFunction> pwriteHook{nullptr};

ssize_t PositionedRead(int fd, void* buffer, size_t count, off_t offset) {
  Testing::PreadFunction hook = preadHook.load(std::memory_order_acquire);
  return hook ? hook(fd, buffer, count, offset) : ::pread(fd, buffer, count, offset);
}

ssize_t PositionedWrite(int fd, const void* buffer, size_t count, off_t offset) {
  Testing::PwriteFunction hook = pwriteHook.load(std::memory_order_acquire);
  return hook ? hook(fd, buffer, count, offset) : ::pwrite(fd, buffer, count, offset);
}

// Open leaves descriptors non-blocking. A file system that honours the flag on a regular file
// answers EAGAIN; from then on the descriptor blocks, as reads and writes of a file expect. False
// when the flag was already off (the EAGAIN is then a real failure).
bool DropNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Whether a failed transfer goes on; errno stays the failure's.
bool Retry(int fd) {
  int e = errno;
  bool again = e == EINTR || (e == EAGAIN && DropNonBlocking(fd));
  errno = e;
  return again;
}

bool BadHandle(const PosixHandle* handle, const char* operation) {
  if (handle && handle->fd >= 0) return false;
  Error::Fail(Error::kBadArgument, Error::kCategoryFile, "%s - Invalid handle", operation);
  return true;
}

// A negative offset reads at the current position.
uint8_t ReadRoutine(Request* request, int64_t offset) {
  PosixHandle* handle = AsPosix(request->handle);
  if (request->count == 0) return 1;
  if (BadHandle(handle, "Posix Read")) return 0;
  char* buffer = static_cast<char*>(request->buffer);
  uint32_t remaining = request->count, done = 0;
  while (remaining) {
    ssize_t n = offset >= 0 ? PositionedRead(handle->fd, buffer + done, remaining, offset)
                            : ::read(handle->fd, buffer + done, remaining);
    if (n < 0 && Retry(handle->fd)) continue;
    if (n < 0) {
      int e = errno;
      request->count = done;
      return Error::FailErrno(e, Error::kCategoryFile, "Posix Read (%d) - %s", e, handle->path);
    }
    if (n == 0) {
      int e = errno;
      Error::SetSystemError(e);
      Error::Fail(Error::kEndOfFile, Error::kCategoryFile, "Posix Read (%d) - End of File - %s", e, handle->path);
      request->count = done;
      return 1;
    }
    done += uint32_t(n);
    remaining -= uint32_t(n);
    if (offset >= 0) offset += n;
  }
  request->count = done;
  return 1;
}

uint8_t WriteRoutine(Request* request, int64_t offset) {
  PosixHandle* handle = AsPosix(request->handle);
  if (request->count == 0) return 1;
  if (BadHandle(handle, "Posix Write")) return 0;
  handle->infoValid = 0;
  const char* buffer = static_cast<const char*>(request->buffer);
  const int64_t start = offset;
  uint32_t remaining = request->count, done = 0;
  bool ok = true;
  while (remaining) {
    ssize_t n = offset >= 0 ? PositionedWrite(handle->fd, buffer + done, remaining, offset)
                            : ::write(handle->fd, buffer + done, remaining);
    if (n < 0 && Retry(handle->fd)) continue;
    if (n <= 0) {
      int e = errno;
      if (n == 0) {
        Error::SetSystemError(e);
        Error::Fail(Error::kWroteNothing, Error::kCategoryFile, "Posix Write (%d) - %s", e, handle->path);
      } else {
        Error::FailErrno(e, Error::kCategoryFile, "Posix Write (%d) - %s", e, handle->path);
      }
      ok = false;
      break;
    }
    done += uint32_t(n);
    remaining -= uint32_t(n);
    if (offset >= 0) offset += n;
  }
  request->count = done;
  // With the data cache off, written pages are dropped once they are on their way to the disk.
  if ((handle->mode & kModeNoCache) && done)
    ::posix_fadvise(handle->fd, start >= 0 ? start : 0, start >= 0 ? done : 0, POSIX_FADV_DONTNEED);
  return ok;
}
}  // namespace


uint8_t Read(Layer*, Request* request) { return ReadRoutine(request, -1); }
uint8_t ReadAt(Layer*, Request* request) { return ReadRoutine(request, request->offset); }
uint8_t Write(Layer*, Request* request) { return WriteRoutine(request, -1); }
uint8_t WriteAt(Layer*, Request* request) { return WriteRoutine(request, request->offset); }

uint8_t Flush(Layer*, Request* request) {
  PosixHandle* handle = AsPosix(request->handle);
  if (BadHandle(handle, "Posix Flush")) return 0;
  if (::fsync(handle->fd) != 0) {
    int e = errno;
    return Error::FailErrno(e, Error::kCategoryFile, "Posix Flush (%d) - %s", e, handle->path);
  }
  return 1;
}

uint8_t GetPosition(Layer*, Request* request) {
  PosixHandle* handle = AsPosix(request->handle);
  if (BadHandle(handle, "Posix GetPosition")) return 0;
  off_t position = ::lseek(handle->fd, 0, SEEK_CUR);
  if (position < 0) return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix GetPosition (%d) - %s", errno, handle->path);
  request->offset = position;
  return 1;
}

namespace {
// Moving a position or an end of file: a full disk keeps its own code, anything else is a bad argument.
uint8_t FailPositioning(int e, const char* what, PosixHandle* handle) {
  Error::SetSystemError(e);
  return Error::Fail(e == ENOSPC ? Error::kDiskFull : Error::kBadArgument, Error::kCategoryFile, "%s (%d) - %s", what, e,
                     handle->path);
}
}  // namespace

uint8_t SetPosition(Layer*, Request* request) {
  PosixHandle* handle = AsPosix(request->handle);
  if (BadHandle(handle, "Posix SetPosition")) return 0;
  int whence = request->whence == 0 ? SEEK_SET : request->whence == 1 ? SEEK_CUR : SEEK_END;
  if (::lseek(handle->fd, request->offset, whence) < 0) return FailPositioning(errno, "Posix SetPosition", handle);
  return 1;
}

uint8_t SetEndOfFile(Layer*, Request* request) {
  PosixHandle* handle = AsPosix(request->handle);
  if (BadHandle(handle, "Posix SetEndOfFile")) return 0;
  int64_t position = request->offset;
  if (request->mode & kEndKeepPosition) {
    // The length alone, from the start; the position stays.
    if (request->whence != 0 || position < 0) return FailPositioning(EINVAL, "Posix SetEndOfFile", handle);
  } else if (!File::SetPosition(handle, request->offset, request->whence) ||
             // From the start the new position is the offset itself.
             (request->whence != 0 && !File::GetPos(handle, &position))) {
    return 0;
  }
  handle->infoValid = 0;
  if ((request->mode & kEndReserve) && position > 0) {
    // The blocks are reserved before the length moves, so a disk without room fails here and
    // not at a later write into a hole; the length the file had is given back.
    struct stat st;
    if (StatDescriptor(handle->fd, &st) != 0) {
      int e = errno;
      return Error::FailErrno(e, Error::kCategoryFile, "Posix SetEndOfFile (%d) - reserve - %s", e, handle->path);
    }
    int e;
    do e = ::posix_fallocate(handle->fd, 0, position);
    while (e == EINTR);
    if (e != 0) {
      // Best effort: the reservation's error is the one to report.
      int restored = ::ftruncate(handle->fd, st.st_size);
      (void)restored;
      return Error::FailErrno(e, Error::kCategoryFile, "Posix SetEndOfFile (%d) - reserve - %s", e, handle->path);
    }
  }
  int result;
  do result = ::ftruncate(handle->fd, position);
  while (result != 0 && errno == EINTR);
  if (result != 0) return FailPositioning(errno, "Posix SetEndOfFile", handle);
  return 1;
}

uint8_t DataCache(Layer*, Request* request) {
  PosixHandle* handle = AsPosix(request->handle);
  if (BadHandle(handle, "Posix DataCache")) return 0;
  if (!File::Flush(handle)) return 0;
  if (request->mode & kModeNoCache) {
    handle->mode |= kModeNoCache;
    ::posix_fadvise(handle->fd, 0, 0, POSIX_FADV_DONTNEED);
  } else {
    handle->mode &= ~kModeNoCache;
  }
  return 1;
}

}  // namespace Corvanta::File::Posix

namespace Corvanta::File::Testing {
void SetPread(PreadFunction function) { Posix::preadHook.store(function, std::memory_order_release); }
void SetPwrite(PwriteFunction function) { Posix::pwriteHook.store(function, std::memory_order_release); }
}  // namespace Corvanta::File::Testing
