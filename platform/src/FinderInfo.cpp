// Finder information in an extended attribute, with a sidecar file where attributes are refused.
#include "Corvanta/Platform/FinderInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace Corvanta::Platform {
namespace {
// Linux lets ordinary programs set attributes only under the "user." prefix, subject to the file's
// permissions.
constexpr const char* kAttribute = "user.com.apple.FinderInfo";

// The folder keeps its slash and the name gains a leading dot: "/a/b.txt" with "rsrc" becomes
// "/a/.b.txt.rsrc", and a bare "b.txt" becomes ".b.txt.rsrc".
std::string Sidecar(const std::string& path, const char* extension) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + "." + extension;
}

// Only these errors lead to the sidecar when writing; others go back to the caller.
bool AttributesRefused(int e) { return e == ENOTSUP || e == EPERM; }

// Returns 0 or an errno value. A missing sidecar leaves info untouched, so the caller must have
// zeroed it first.
int ReadSidecar(const std::string& sidecar, uint8_t info[kFinderInfoSize]) {
  int fd;
  do fd = ::open(sidecar.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? 0 : errno;  // no sidecar: no information yet
  ssize_t n;
  do n = ::read(fd, info, kFinderInfoSize);
  while (n < 0 && errno == EINTR);
  // The error is taken before close, which may change errno.
  int e = n < 0 ? errno : 0;
  ::close(fd);
  if (n >= 0 && size_t(n) < kFinderInfoSize) std::memset(info + n, 0, kFinderInfoSize - size_t(n));
  return e;
}

// Written under a temporary name and renamed over the old sidecar, so a failure keeps the old one.
int WriteSidecar(const std::string& sidecar, const uint8_t info[kFinderInfoSize]) {
  const std::string temporary = sidecar + ".tmp";
  int fd;
  do fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  ssize_t n;
  do n = ::write(fd, info, kFinderInfoSize);
  while (n < 0 && errno == EINTR);
  // A short write sets no errno, so it is reported as EIO.
  int e = n < 0 ? errno : size_t(n) != kFinderInfoSize ? EIO : 0;
  // Close can report a write error that came late, so it is checked before the rename; an earlier
  // error takes precedence.
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && ::rename(temporary.c_str(), sidecar.c_str()) != 0) e = errno;
  if (e != 0) ::unlink(temporary.c_str());
  return e;
}
}  // namespace

std::string ResourceForkPath(const std::string& path) { return Sidecar(path, "rsrc"); }

std::string FinderInfoSidecarPath(const std::string& path) { return Sidecar(path, "finderinfo"); }

std::array<std::string, 2> SidecarPaths(const std::string& path) {
  return {ResourceForkPath(path), FinderInfoSidecarPath(path)};
}

// Fills info with zeros when neither store has anything, and pads a shorter value with zeros. An
// attribute longer than kFinderInfoSize fails with ERANGE.
int ReadFinderInfo(const char* path, uint8_t info[kFinderInfoSize]) {
  std::memset(info, 0, kFinderInfoSize);
  ssize_t n = ::getxattr(path, kAttribute, info, kFinderInfoSize);
  if (n >= 0) {
    if (size_t(n) < kFinderInfoSize) std::memset(info + n, 0, kFinderInfoSize - size_t(n));
    return 0;
  }
  const int e = errno;
  // A missing attribute also leads to the sidecar, which may hold information written when
  // attributes were refused.
  if (e == ENODATA || AttributesRefused(e)) return ReadSidecar(FinderInfoSidecarPath(path), info);
  return e;
}

int WriteFinderInfo(const char* path, const uint8_t info[kFinderInfoSize]) {
  if (::setxattr(path, kAttribute, info, kFinderInfoSize, 0) == 0) return 0;
  const int e = errno;
  if (!AttributesRefused(e)) return e;
  struct stat st;
  // A path that cannot be reached fails here, before a sidecar is made for it.
  if (::stat(path, &st) != 0) return errno;
  return WriteSidecar(FinderInfoSidecarPath(path), info);
}

}  // namespace Corvanta::Platform
