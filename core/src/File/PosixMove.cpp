// Move (op 64) of the POSIX layer: a rename that never replaces; across volumes a copy into
// place (a link: a new link) followed by deleting the source.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/Test/FileTesting.h"
#include "File/Posix.h"

namespace Corvanta::File::Posix {
namespace {
std::atomic<bool> forceCrossDevice{false};

bool RenameNoReplace(const char* from, const char* to) {
  if (forceCrossDevice.load(std::memory_order_relaxed)) {
    errno = EXDEV;
    return false;
  }
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return ::rename(from, to) == 0;  // the existence check above is all this file system allows
}

// A link is moved as a link: the same target text under the new name, never its target's data.
bool MakeLinkLike(const char* from, const struct stat& st, const char* to) {
  // Some file systems report no size for a link; a longer text than its size means it changed.
  std::string target(st.st_size > 0 ? size_t(st.st_size) + 1 : size_t(PATH_MAX), '\0');
  ssize_t n = ::readlink(from, target.data(), target.size());
  if (n < 0) return Error::FailErrno(errno, Error::kCategoryFile, "Posix Move (%d) - %s", errno, from);
  if (size_t(n) >= target.size())  // it changed since it was looked at
    return Error::FailErrno(EAGAIN, Error::kCategoryFile, "Posix Move (%d) - link changed - %s", EAGAIN, from);
  target.resize(size_t(n));
  if (::symlink(target.c_str(), to) != 0) {
    int e = errno;
    if (e == EEXIST)
      return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix Move - Destination exists - %s", to);
    return Error::FailErrno(e, Error::kCategoryFile, "Posix Move (%d) - %s", e, to);
  }
  return true;
}

bool MoveAcrossVolumes(const char* from, const char* to) {
  struct stat st;
  if (::lstat(from, &st) != 0)
    return Error::FailErrno(errno, Error::kCategoryFile, "Posix Move (%d) - %s", errno, from);
  const bool link = S_ISLNK(st.st_mode);
  if (link ? !MakeLinkLike(from, st, to) : !CopyFile(from, to, false)) return false;
  // An installer copies file times with the data.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  (void)::utimensat(AT_FDCWD, to, times, AT_SYMLINK_NOFOLLOW);
  if (::unlink(from) != 0) {
    // Leave things as they were rather than with two copies: the move did not happen.
    int e = errno;
    ::unlink(to);
    return Error::FailErrno(e, Error::kCategoryFile, "Posix Move (%d) - Cannot delete the source - %s", e, from);
  }
  return true;
}
}  // namespace


uint8_t Move(Layer*, Request* request) {
  Path from(request->path), to(request->secondPath);
  if (from.IsNull() || to.IsNull())
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix Move - No path");
  if (!from.Check("Posix Move") || !to.Check("Posix Move")) return 0;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0)
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix Move - Destination exists - %s", to.c_str());
  if (RenameNoReplace(from.c_str(), to.c_str())) return 1;
  int e = errno;
  if (e == EXDEV) {
    if (to.Length() + 32 >= kMaxPath)
      return Error::FailErrno(ENAMETOOLONG, Error::kCategoryFile, "Posix Move - Path too long - %.200s...", to.c_str());
    return MoveAcrossVolumes(from.c_str(), to.c_str());
  }
  Error::SetSystemError(e);
  return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix Move (%d) - %s", e, from.c_str());
}

}  // namespace Corvanta::File::Posix

namespace Corvanta::File::Testing {
void SetForceCrossDevice(bool on) { Posix::forceCrossDevice.store(on); }
bool ForceCrossDevice() { return Posix::forceCrossDevice.load(); }
}  // namespace Corvanta::File::Testing
