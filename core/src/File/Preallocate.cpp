// Reserving a file's space before it is filled: the fast way (the file system reserves the
// blocks) and the slow way (zero blocks written up to the size), and the pre-open hook of the
// POSIX layer's open.
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "Corvanta/Error.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Memory.h"
#include "File/Posix.h"
#include "File/StackInternal.h"

namespace Corvanta::File {
namespace {
constexpr int32_t kMinBlock = 1000000, kMaxBlock = 100000000;
}  // namespace

bool PreallocateFast(Handle* handle, PreallocateParams* params) {
  // fallocate reserves blocks that read as zeros, so unlike a size set without writing it
  // exposes no earlier disk contents and needs no special rights.
  PosixHandle* posix = AsPosix(handle);
  if (!posix || posix->fd < 0 || !params)
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "PreallocateFast/Posix - Invalid handle");
  posix->infoValid = 0;
  if (params->size > uint64_t(INT64_MAX))
    return Error::Fail(Error::kRangeError, Error::kCategoryFile, "PreallocateFast/Posix - preallocate - %s", posix->path);
  if (params->size) {
    int result;
    do result = ::fallocate(posix->fd, 0, 0, off_t(params->size));
    while (result != 0 && errno == EINTR);
    if (result != 0)
      return Error::FailErrno(errno, Error::kCategoryFile, "PreallocateFast/Posix - preallocate - %s", posix->path);
  }
  if (::ftruncate(posix->fd, off_t(params->size)) != 0)
    return Error::FailErrno(errno, Error::kCategoryFile, "PreallocateFast/Posix - truncate - %s", posix->path);
  params->status = kPreallocateFast;
  return true;
}

bool PreallocateSlow(Handle* handle, PreallocateParams* params) {
  if (!params) return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "PreallocateSlow - No record");
  int32_t block = params->blockSize < kMinBlock ? kMinBlock : params->blockSize > kMaxBlock ? kMaxBlock : params->blockSize;
  Info info{};
  // A size that cannot be read is no reason to cut the file.
  if (!GetInfo(handle, &info) || info.type == kTypeNone) return false;
  const char* path = info.name ? info.name : "";
  uint64_t current = info.size;
  if (current > params->size) {
    if (!SetEndOfFile(handle, int64_t(params->size), 0)) return false;
    params->status = kPreallocateWritten;
    return true;
  }
  void* zeros = current < params->size ? Memory::Alloc(size_t(block), Memory::kZeroFill, __FILE__, __LINE__, "PreallocateSlow") : nullptr;
  if (current < params->size && !zeros)
    return Error::FailErrno(ENOMEM, Error::kCategoryFile, "PreallocateSlow - filewrite - %s", path);
  bool ok = true;
  while (current < params->size) {
    uint64_t remaining = params->size - current;
    uint32_t count = remaining < uint64_t(block) ? uint32_t(remaining) : uint32_t(block);
    uint32_t written = count;
    if (!WriteAt(handle, zeros, int64_t(current), &written) || written != count) {
      ok = Error::Fail(Error::kNotSupported, Error::kCategoryFile, "PreallocateSlow - filewrite - %s", path);
      break;
    }
    current += count;
    if (params->progress && !params->progress(current, params->context)) {
      params->status = kPreallocateCancelled;
      ok = Error::Fail(Error::kNotSupported, Error::kCategoryFile, "PreallocateSlow - canceled - %s", path);
      break;
    }
  }
  Memory::Free(zeros);
  if (ok) params->status = kPreallocateWritten;
  return ok;
}

namespace Posix {

bool PreOpenPreallocate(const char* path, uint32_t mode, PreallocateParams* params) {
  // An anonymous file is deleted by the real open, not by this one.
  uint32_t rest = mode & ~(kModePreallocateFast | kModePreallocateSlow | kModeDeleteOnOpen);
  bool done = false, prepared = false;
  if (mode & kModePreallocateFast) {
    Handle* handle = nullptr;
    if (!EnsureParentDirectory(path) || !File::Open(path, rest, &handle)) {
      Error::Fail(Error::kOpenFailed, Error::kCategoryFile, "PreallocateFast/Posix - open - %s", path);
    } else {
      prepared = true;
      rest = PreparedMode(rest);
      done = PreallocateFast(handle, params);
      if (!File::Close(handle) && done) {
        done = false;
        params->status = kPreallocateFailed;
      }
    }
  }
  if (!done && (mode & kModePreallocateSlow)) {
    Layer* stack = nullptr;
    FileStack_Streaming::AcquireUnderlyingStack(&stack);
    Handle* handle = nullptr;
    if (EnsureParentDirectory(path) && OpenOnStack(&stack, path, rest, nullptr, &handle)) {
      prepared = true;
      bool ok = PreallocateSlow(handle, params);
      if (!CloseOnStack(&stack, handle) && ok) params->status = kPreallocateFailed;
    }
    ReleaseLayer(stack);
  }
  return prepared;
}

}  // namespace Posix
}  // namespace Corvanta::File
