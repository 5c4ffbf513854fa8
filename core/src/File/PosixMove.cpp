// Move (op 64) of the POSIX layer: a rename that never replaces; across volumes a copy into
// place followed by deleting the source.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "Corvanta/Error.h"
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

bool MoveAcrossVolumes(const char* from, const char* to) {
  struct stat st;
  if (::stat(from, &st) != 0)
    return Error::FailErrno(errno, Error::kCategoryFile, "Posix Move (%d) - %s", errno, from);
  if (!CopyFile(from, to, false, int(st.st_mode & 0777))) return false;
  // An installer copies file times with the data.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  (void)::utimensat(AT_FDCWD, to, times, 0);
  if (::unlink(from) != 0) {
    // Leave things as they were rather than with two copies: the move did not happen.
    int e = errno;
    ::unlink(to);
    return Error::FailErrno(e, Error::kCategoryFile, "Posix Move (%d) - Cannot delete the source - %s", e, from);
  }
  return true;
}
}  // namespace

void SetForceCrossDeviceForTests(bool on) { forceCrossDevice.store(on); }
bool ForceCrossDeviceForTests() { return forceCrossDevice.load(); }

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
