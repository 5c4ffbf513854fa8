// Open (op 72) and close (op 8) of the POSIX layer.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <new>

#include "Corvanta/Error.h"
#include "Corvanta/Memory.h"
#include "Corvanta/Time.h"
#include "File/Posix.h"

namespace Corvanta::File::Posix {
namespace {
constexpr uint32_t kReadBits = kModeRead | kModeReadNoLock;
constexpr uint32_t kWriteBits = kModeWrite | kModeWriteRefresh;

int OpenFlags(uint32_t mode) {
  bool reading = mode & kReadBits, writing = mode & kWriteBits;
  int flags = reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  // Descriptors never leak into launched programs. Non-blocking, so that opening a FIFO or a device
  // never waits for a partner; such files are refused once open, and on regular files the flag
  // changes nothing on Linux file systems (the reads and writes drop it where one honours it).
  flags |= O_CLOEXEC | O_NONBLOCK;
  if (mode & kModeExclusive) flags |= O_EXCL;
  if (mode & kModeTruncate) flags |= O_TRUNC;
  if (!(mode & kModeExisting)) flags |= O_CREAT;
  if (mode & kModeCreate) flags |= O_CREAT | O_TRUNC;
  return flags;
}

int OpenDescriptor(const char* path, int flags, mode_t permissions) {
  int fd;
  do fd = ::open(path, flags, permissions);
  while (fd < 0 && errno == EINTR);
  // A lease held by another program answers a non-blocking open with EWOULDBLOCK. Only regular
  // files carry leases, so this open may wait for the holder to let go, as any open would.
  if (fd < 0 && errno == EWOULDBLOCK) {
    do fd = ::open(path, flags & ~O_NONBLOCK, permissions);
    while (fd < 0 && errno == EINTR);
  }
  return fd;
}

uint8_t FailNotRegular(const char* path) {
  return Error::Fail(Error::kFileNotFound, Error::kCategoryFile, "Posix Open - Not a regular file - %s", path);
}

void CloseQuietly(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
}

// A handle's path lives in the handle's own block, right after the record.
char* PathRoom(PosixHandle* handle) { return reinterpret_cast<char*>(handle + 1); }

char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(Memory::Alloc(length + 1, 0, __FILE__, __LINE__, "PosixHandle path"));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

// A record with every field empty and room for the path; one block, so an open allocates once.
PosixHandle* NewHandle(const char* path, size_t length) {
  void* block = Memory::Alloc(sizeof(PosixHandle) + length + 1, 0, __FILE__, __LINE__, "PosixHandle");
  if (!block) return nullptr;
  PosixHandle* handle = new (block) PosixHandle{};
  handle->path = PathRoom(handle);
  std::memcpy(handle->path, path, length + 1);
  return handle;
}

// A reused record takes the new path into its own room when it fits, else into a block of its own.
bool ReplacePath(PosixHandle* handle, const char* path, size_t length) {
  char* room = PathRoom(handle);
  if (handle->path == room && length <= std::strlen(room)) {
    std::memcpy(room, path, length + 1);
    return true;
  }
  char* copy = CopyText(path, length);
  if (!copy) return false;
  if (handle->path != room) Memory::Free(handle->path);
  handle->path = copy;
  return true;
}

void FreeHandle(PosixHandle* handle) {
  if (handle->path != PathRoom(handle)) Memory::Free(handle->path);
  handle->~PosixHandle();
  Memory::Free(handle);
}
}  // namespace

int StatDescriptor(int fd, struct stat* st) {
#if defined(__x86_64__) && defined(SYS_fstat)
  // The C library's fstat asks through fstatat with an empty path, which the kernel answers
  // measurably slower than the plain call. On x86-64 the kernel's record is the library's.
  return int(::syscall(SYS_fstat, fd, st));
#else
  return ::fstat(fd, st);
#endif
}

void FillInfoFromStat(Info* info, const struct stat& st) {
  info->size = info->storedSize = uint64_t(st.st_size);
  int64_t ns = (int64_t(st.st_mtim.tv_sec) - Time::kEpoch2000) * Time::kNsPerSecond;
  info->time0 = info->modificationTime = ns;
  info->type = S_ISDIR(st.st_mode) ? kTypeDirectory : kTypeFile;
}

uint8_t Open(Layer*, Request* request) {
  Path path(request->path);
  if (!path.Check("Posix Open")) return 0;
  uint32_t mode = request->mode;

  if (request->preallocation && (mode & (kModePreallocateFast | kModePreallocateSlow))) {
    bool prepared = PreOpenPreallocate(path.c_str(), mode, request->preallocation);
    uint32_t status = request->preallocation->status;
    if (status == 1 || status == kPreallocateCancelled) return 0;
    mode &= ~(kModePreallocateFast | kModePreallocateSlow);
    if (prepared) mode = PreparedMode(mode);
  }

  if (!(mode & (kReadBits | kWriteBits)))
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix Open - Bad file mode - %s", path.c_str());

  // A handle that is reused for another open gives up its old descriptor first (it may hold the
  // lock that this open is about to take).
  PosixHandle* reuse = AsPosix(request->handle);
  if (reuse && reuse->fd >= 0) {
    ::close(reuse->fd);  // the old file is being abandoned; nothing of it is flushed here
    reuse->fd = -1;
    reuse->infoValid = 0;
  }

  const int flags = OpenFlags(mode);
  int fd = OpenDescriptor(path.c_str(), flags, (mode & kModeOwnerOnly) ? 0600 : 0666);
  if (fd < 0) {
    int e = errno;
    Error::SetSystemError(e);
    // Only special files answer an open with ENXIO: a FIFO opened for writing without a reader,
    // a socket, a device without a driver.
    if (e == ENXIO) return FailNotRegular(path.c_str());
    return Error::Fail(Error::kOpenFailed, Error::kCategoryFile, "Posix Open (%d) - %s", e, path.c_str());
  }

  // The type first: nothing else is done to a file that is refused. An exclusive create made a new
  // empty regular file, so it has nothing to refuse; its information is read when first asked for.
  const bool made = (flags & O_CREAT) && (flags & O_EXCL);
  struct stat st{};
  if (!made) {
    int statResult = StatDescriptor(fd, &st);
    if (statResult != 0 || S_ISDIR(st.st_mode)) {
      int e = statResult != 0 ? errno : EISDIR;
      CloseQuietly(fd);
      Error::SetSystemError(e);
      return Error::Fail(Error::kFileNotFound, Error::kCategoryFile, "Posix Read (%d) - File not found - %s", e,
                         path.c_str());
    }
    // FIFOs, sockets and devices are no files to install from or into.
    if (!S_ISREG(st.st_mode)) {
      CloseQuietly(fd);
      return FailNotRegular(path.c_str());
    }
  }
  if (AdvisoryLockOnOpen() && (mode & kModeWrite) && !(mode & kModeReadNoLock)) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      CloseQuietly(fd);
      return Error::Fail(Error::kOpenFailed, Error::kCategoryFile, "Posix Open");
    }
  }
  if ((mode & kModeAppend) && ::lseek(fd, 0, SEEK_END) < 0) {
    int e = errno;
    CloseQuietly(fd);
    return Error::FailErrno(e, Error::kCategoryFile, "Posix Open (%d) - seek to end - %s", e, path.c_str());
  }
  if (mode & kModeNoCache) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  if ((mode & kModeDeleteOnOpen) && ::unlink(path.c_str()) != 0) {
    int e = errno;
    CloseQuietly(fd);
    return Error::FailErrno(e, Error::kCategoryFile, "Posix Open (%d) - delete on open - %s", e, path.c_str());
  }

  PosixHandle* handle = reuse ? reuse : NewHandle(path.c_str(), path.Length());
  if (!handle || (reuse && !ReplacePath(reuse, path.c_str(), path.Length()))) {
    CloseQuietly(fd);
    return Error::FailErrno(ENOMEM, Error::kCategoryFile, "Posix Open (%d) - %s", ENOMEM, path.c_str());
  }
  handle->fd = fd;
  handle->mode = mode;
  handle->info = Info{};
  handle->info.name = handle->path;
  if (!made) FillInfoFromStat(&handle->info, st);
  handle->infoValid = made ? 0 : 1;
  request->handle = handle;
  return 1;
}

uint8_t Close(Layer*, Request* request) {
  PosixHandle* handle = AsPosix(request->handle);
  if (!handle) return 1;
  int result = 0, e = 0;
  if (handle->fd >= 0) {
    result = ::close(handle->fd);
    e = errno;
  }
  // The descriptor is gone even when close reports an error (EINTR included): never retry it.
  // Any other error (a write-back failure) is the caller's error.
  bool failed = result != 0 && e != EINTR;
  if (failed) Error::FailErrno(e, Error::kCategoryFile, "Posix Close (%d) - %s", e, handle->path ? handle->path : "");
  FreeHandle(handle);
  return !failed;
}

}  // namespace Corvanta::File::Posix
