// Copy (op 68) of the POSIX layer, and the file copy that cross-volume moves share.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/Memory.h"
#include "Corvanta/Test/FileTesting.h"
#include "File/Posix.h"

namespace Corvanta::File::Posix {
namespace {
constexpr uint32_t kCopyBlock = 1024 * 1024;      // the most a copy holds in memory at once
constexpr size_t kKernelCopyStep = 1024 * 1024 * 1024;  // per copy_file_range call
std::atomic<uint32_t> temporaryCounter{0};
std::atomic<Testing::CopyRangeFunction> copyRangeHook{nullptr};

ssize_t CopyRange(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length) {
  Testing::CopyRangeFunction hook = copyRangeHook.load(std::memory_order_acquire);
  return hook ? hook(in, inOffset, out, outOffset, length, 0) : ::copy_file_range(in, inOffset, out, outOffset, length, 0);
}

// "<folder>/.<name>.<pid>-<n>.copy" beside the destination, so the final rename stays on one
// volume. A long name is shortened (at a character boundary) so the temporary name stays within
// the limit of one name.
std::string TemporaryNameFor(const char* to) {
  const char* name = String::GetFileName(to);
  std::string temp(to, size_t(name - to));
  char suffix[48];
  String::Printf(suffix, sizeof suffix, ".%d-%u.copy", int(::getpid()), unsigned(temporaryCounter.fetch_add(1) + 1));
  size_t room = NAME_MAX - 1 - std::strlen(suffix);
  size_t kept = std::strlen(name);
  if (kept > room) {
    kept = room;
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  }
  temp += '.';
  temp.append(name, kept);
  temp += suffix;
  return temp;
}

// Puts the finished copy in place; without overwrite an existing destination is never replaced.
bool RenameIntoPlace(const char* temp, const char* to, bool overwrite) {
  if (overwrite) return ::rename(temp, to) == 0;
  if (::renameat2(AT_FDCWD, temp, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot rename without replacing: a hard link fails on an existing name too.
  if (::link(temp, to) != 0) return false;
  ::unlink(temp);
  return true;
}

// Deletes the partial copy without losing the error that made it partial.
void DiscardTemporary(const char* temp) {
  uint32_t code = Error::GetLastError();
  int32_t systemError = Error::GetSystemError();
  // A delete that fails pushes its own record; the copy's error stays the last error.
  (void)File::Delete(temp);
  Error::SetLastError(code);
  Error::SetSystemError(systemError);
}

// True when the opens, reads, writes and closes of a copy would reach the POSIX layer before any
// other: then its data may move inside the kernel. A layer above that takes part in any of them
// (fault injection, streaming) sees the copy as requests instead.
bool DataStaysInThisLayer() {
  static constexpr uint32_t kOps[] = {kOpOpen, kOpClose, kOpInfo, kOpReadAt, kOpWriteAt};
  Layer* head = nullptr;
  AcquireStack(&head);
  bool seen[std::size(kOps)] = {};
  size_t pending = std::size(kOps);
  bool direct = true;
  for (Layer* node = head; node && pending && direct; node = node->next) {
    for (size_t i = 0; i < std::size(kOps); ++i) {
      if (seen[i] || !node->slots[kOps[i] / 4]) continue;
      seen[i] = true;
      --pending;
      if (node->table != PosixLayerTable()) direct = false;
    }
  }
  ReleaseLayer(head);
  return direct && pending == 0;
}

// Copies [offset, size) in blocks of at most kCopyBlock. read(offset, block, asked, &got) and
// write(offset, block, count) report their own failures; a source that shrank meanwhile is
// copied as far as it goes.
template <class ReadBlock, class WriteBlock>
bool CopyBlocks(uint64_t offset, uint64_t size, const char* from, ReadBlock read, WriteBlock write) {
  if (offset >= size) return true;
  uint32_t blockSize = size - offset < kCopyBlock ? uint32_t(size - offset) : kCopyBlock;
  void* block = Memory::Alloc(blockSize, 0, __FILE__, __LINE__, "Posix Copy");
  if (!block) return Error::FailErrno(ENOMEM, Error::kCategoryFile, "Posix Copy (%d) - %s", ENOMEM, from);
  bool ok = true;
  while (offset < size) {
    uint32_t asked = size - offset < blockSize ? uint32_t(size - offset) : blockSize;
    uint32_t got = 0;
    if (!read(offset, block, asked, &got) || (got && !write(offset, block, got))) {
      ok = false;
      break;
    }
    offset += got;
    if (got < asked) break;
  }
  Memory::Free(block);
  return ok;
}

// The data of an open regular file, `size` bytes, into the descriptor `out`: inside the kernel
// where the file systems allow it, else through a buffer.
bool CopyDescriptors(int in, int out, uint64_t size, const char* from, const char* to) {
  off64_t offset = 0;
  while (uint64_t(offset) < size) {
    uint64_t left = size - uint64_t(offset);
    off64_t inOffset = offset, outOffset = offset;
    ssize_t n = CopyRange(in, &inOffset, out, &outOffset, left < kKernelCopyStep ? size_t(left) : kKernelCopyStep);
    if (n > 0) {
      offset += n;
      continue;
    }
    if (n == 0) return true;  // the source shrank
    int e = errno;
    if (e == EINTR) continue;
    // Not between these file systems (or not at all): the same bytes through a buffer.
    if (e == EXDEV || e == ENOSYS || e == EOPNOTSUPP || e == EINVAL) break;
    return Error::FailErrno(e, Error::kCategoryFile, "Posix Copy (%d) - %s", e, to);
  }
  auto read = [&](uint64_t at, void* block, uint32_t asked, uint32_t* got) {
    while (*got < asked) {
      ssize_t n = ::pread(in, static_cast<char*>(block) + *got, asked - *got, off_t(at + *got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Error::FailErrno(errno, Error::kCategoryFile, "Posix Copy (%d) - %s", errno, from);
      if (n == 0) break;
      *got += uint32_t(n);
    }
    return true;
  };
  auto write = [&](uint64_t at, const void* block, uint32_t count) {
    for (uint32_t done = 0; done < count;) {
      ssize_t n = ::pwrite(out, static_cast<const char*>(block) + done, count - done, off_t(at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Error::FailErrno(errno, Error::kCategoryFile, "Posix Copy (%d) - %s", errno, to);
      if (n == 0) return Error::Fail(Error::kWroteNothing, Error::kCategoryFile, "Posix Copy - Wrote nothing - %s", to);
      done += uint32_t(n);
    }
    return true;
  };
  return CopyBlocks(uint64_t(offset), size, from, read, write);
}

// The data through the whole stack's requests, for layers that take part in them.
bool CopyThroughStack(Handle* source, Handle* destination, const char* from) {
  Info info{};
  if (!File::GetInfo(source, &info)) return false;
  // The size it had when opened, so a successful copy never reads into the end of the file
  // (which would leave the end-of-file code and record behind).
  auto read = [&](uint64_t at, void* block, uint32_t asked, uint32_t* got) {
    *got = asked;
    return File::ReadAt(source, block, int64_t(at), got);
  };
  auto write = [&](uint64_t at, const void* block, uint32_t count) {
    uint32_t written = count;
    return File::WriteAt(destination, block, int64_t(at), &written) && written == count;  // WriteAt has reported why
  };
  return CopyBlocks(0, info.size, from, read, write);
}
}  // namespace


bool CopyFile(const char* from, const char* to, bool overwrite) {
  // Looked at without blocking first: opening a fifo for reading would wait for a writer.
  int in;
  do in = ::open(from, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (in < 0 && errno == EINTR);
  struct stat st;
  if (in >= 0 && ::fstat(in, &st) != 0) {
    int e = errno;
    ::close(in);
    Error::SetSystemError(e);
    return Error::Fail(Error::kFileNotFound, Error::kCategoryFile, "Posix Copy (%d) - %s", e, from);
  }
  if (in >= 0 && !S_ISREG(st.st_mode)) {
    ::close(in);
    return Error::Fail(Error::kFileNotFound, Error::kCategoryFile, "Posix Copy - Not a regular file - %s", from);
  }
  struct stat existing;
  if (!overwrite && ::lstat(to, &existing) == 0) {
    if (in >= 0) ::close(in);
    return Error::Fail(Error::kOpenFailed, Error::kCategoryFile, "Posix Copy - Destination exists - %s", to);
  }

  // On the plain stack the descriptor just checked is the source; otherwise the layers open it.
  const bool direct = in >= 0 && DataStaysInThisLayer();
  Handle* source = nullptr;
  if (!direct) {
    if (in >= 0) ::close(in);
    in = -1;
    if (!File::Open(from, kModeExisting | kModeRead | kModeReadNoLock, &source)) {
      Error::SetLastError(Error::kFileNotFound);
      return false;
    }
  }
  auto closeSource = [&] {
    if (direct)
      ::close(in);
    else
      (void)File::Close(source);  // it was only read: a failed close loses nothing
  };
  std::string temp = TemporaryNameFor(to);
  Handle* destination = nullptr;
  if (!File::Open(temp.c_str(), kModeCreateNewWrite, &destination)) {
    closeSource();
    Error::SetLastError(Error::kOpenFailed);
    return false;
  }

  // The source's permission bits, before any data is in the copy: a private file stays private.
  // (A source that only a layer above knows keeps the default ones.)
  bool ok = true;
  int modeResult = direct ? ::fchmod(AsPosix(destination)->fd, st.st_mode & 0777)
                   : ::stat(from, &st) == 0 ? ::chmod(temp.c_str(), st.st_mode & 0777)
                                            : 0;
  if (modeResult != 0)
    ok = Error::FailErrno(errno, Error::kCategoryFile, "Posix Copy (%d) - permissions - %s", errno, temp.c_str());
  if (ok) ok = direct ? CopyDescriptors(in, AsPosix(destination)->fd, uint64_t(st.st_size), from, temp.c_str())
                      : CopyThroughStack(source, destination, from);
  closeSource();
  if (!File::Close(destination)) ok = false;  // a failed close can mean data never reached the disk
  if (ok && !RenameIntoPlace(temp.c_str(), to, overwrite)) {
    int e = errno;
    ok = Error::FailErrno(e, Error::kCategoryFile, "Posix Copy (%d) - %s", e, to);
    if (e == EEXIST) Error::SetLastError(Error::kOpenFailed);
  }
  if (!ok) DiscardTemporary(temp.c_str());
  return ok;
}

uint8_t Copy(Layer*, Request* request) {
  Path from(request->path), to(request->secondPath);
  if (!from.Check("Posix Copy") || !to.Check("Posix Copy")) return 0;
  // The temporary name adds to the destination's length; it must stay within the limit too.
  if (to.Length() + 32 >= kMaxPath)
    return Error::FailErrno(ENAMETOOLONG, Error::kCategoryFile, "Posix Copy - Path too long - %.200s...", to.c_str());
  return CopyFile(from.c_str(), to.c_str(), request->overwrite);
}

}  // namespace Corvanta::File::Posix

namespace Corvanta::File::Testing {
void SetCopyRange(CopyRangeFunction function) { Posix::copyRangeHook.store(function, std::memory_order_release); }
}  // namespace Corvanta::File::Testing
