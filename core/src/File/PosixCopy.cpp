// Copy (op 68) of the POSIX layer, and the file copy that cross-volume moves share.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/Memory.h"
#include "File/Posix.h"

namespace Corvanta::File::Posix {
namespace {
constexpr uint32_t kCopyBlock = 10485760;  // 10 MiB
std::atomic<uint32_t> temporaryCounter{0};

// "<folder>/.<name>.<pid>-<n>.copy" beside the destination, so the final rename stays on one volume.
std::string TemporaryNameFor(const char* to) {
  const char* name = String::GetFileName(to);
  std::string temp(to, size_t(name - to));
  char suffix[48];
  String::Printf(suffix, sizeof suffix, ".%d-%u.copy", int(::getpid()), unsigned(temporaryCounter.fetch_add(1) + 1));
  temp += '.';
  temp += name;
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
  File::Delete(temp);
  Error::SetLastError(code);
  Error::SetSystemError(systemError);
}
}  // namespace

bool CopyFile(const char* from, const char* to, bool overwrite, int modeFrom) {
  Handle* source = nullptr;
  if (!File::Open(from, kModeExisting | kModeRead | kModeReadNoLock, &source)) {
    Error::SetLastError(Error::kFileNotFound);
    return false;
  }
  struct stat st;
  if (!overwrite && ::lstat(to, &st) == 0) {
    File::Close(source);
    return Error::Fail(Error::kOpenFailed, Error::kCategoryFile, "Posix Copy - Destination exists - %s", to);
  }
  std::string temp = TemporaryNameFor(to);
  Handle* destination = nullptr;
  if (!File::Open(temp.c_str(), kModeCreateNewWrite, &destination)) {
    File::Close(source);
    Error::SetLastError(Error::kOpenFailed);
    return false;
  }

  bool ok = true;
  void* block = nullptr;
  Info info{};
  if (!File::GetInfo(source, &info)) ok = false;
  if (ok && info.size) {
    uint32_t blockSize = info.size < kCopyBlock ? uint32_t(info.size) : kCopyBlock;
    block = Memory::Alloc(blockSize, 0, __FILE__, __LINE__, "Posix Copy");
    if (!block) ok = Error::FailErrno(ENOMEM, Error::kCategoryFile, "Posix Copy (%d) - %s", ENOMEM, from);
    // The size it had when opened, so a successful copy never reads into the end of the file
    // (which would leave the end-of-file code and record behind); a source that shrank
    // meanwhile is copied as far as it goes.
    for (uint64_t offset = 0; ok && offset < info.size;) {
      uint64_t left = info.size - offset;
      uint32_t asked = left < blockSize ? uint32_t(left) : blockSize;
      uint32_t count = asked;
      if (!File::ReadAt(source, block, int64_t(offset), &count)) {
        ok = false;
        break;
      }
      if (count == 0) break;
      uint32_t written = count;
      if (!File::WriteAt(destination, block, int64_t(offset), &written) || written != count) {
        ok = false;
        break;
      }
      offset += count;
      if (count < asked) break;
    }
  }
  Memory::Free(block);
  File::Close(source);
  if (!File::Close(destination)) ok = false;  // a failed close can mean data never reached the disk
  if (ok && modeFrom >= 0 && ::chmod(temp.c_str(), mode_t(modeFrom)) != 0)
    ok = Error::FailErrno(errno, Error::kCategoryFile, "Posix Copy (%d) - permissions - %s", errno, temp.c_str());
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
  return CopyFile(from.c_str(), to.c_str(), request->overwrite, -1);
}

}  // namespace Corvanta::File::Posix
