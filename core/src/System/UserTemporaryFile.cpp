// A file that a root launcher leaves in another user's temporary folder for a program it starts as
// that user. That folder may be the user's own doing: it is reached through one descriptor that is
// checked first (a real folder of that user, mode 0700), so that a link swapped in cannot send
// root's writes elsewhere, and the file is made new, never through a link, then handed over.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Corvanta/Error.h"
#include "System/SystemInternal.h"

namespace Corvanta::System::Internal {
namespace {

bool WriteInto(int folder, const std::string& folderPath, uint32_t userId, uint32_t groupId, const std::string& name,
               const char* bytes, size_t size) {
  std::string temporary = "." + name + "." + std::to_string(getpid()) + ".partial";
  unlinkat(folder, temporary.c_str(), 0);  // left by an earlier run that stopped halfway
  int fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return Error::FailErrno(errno, Error::kCategoryFile, "cannot create a temporary file in %s: %s", folderPath.c_str(),
                            std::strerror(errno));
  int failure = WriteAllAndSync(fd, bytes, size);
  if (!failure && fchown(fd, userId, groupId) != 0) failure = errno;
  if (close(fd) != 0 && !failure) failure = errno;
  if (!failure && renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) failure = errno;
  if (failure) {
    unlinkat(folder, temporary.c_str(), 0);
    return Error::FailErrno(failure, Error::kCategoryFile, "cannot write %s/%s: %s", folderPath.c_str(), name.c_str(),
                            std::strerror(failure));
  }
  return true;
}

}  // namespace

bool WriteUserTemporaryFile(uint32_t userId, uint32_t groupId, const std::string& name, const char* bytes,
                            size_t size) {
  std::string path = TemporaryFolderPathOf(userId);
  bool made = mkdir(path.c_str(), 0700) == 0;
  if (!made && errno != EEXIST)
    return Error::FailErrno(errno, Error::kCategoryFile, "cannot create the folder %s: %s", path.c_str(),
                            std::strerror(errno));
  int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0)
    return Error::FailErrno(errno, Error::kCategoryFile, "cannot open the folder %s: %s", path.c_str(),
                            std::strerror(errno));
  struct stat info {};
  int failure = fstat(folder, &info) == 0 ? 0 : errno;
  // Made just now, it is ours alone (others cannot rename entries of the sticky folder it is in)
  // until it is handed over.
  if (!failure && made &&
      (fchown(folder, userId, groupId) != 0 || fchmod(folder, 0700) != 0 || fstat(folder, &info) != 0))
    failure = errno;
  if (failure) {
    close(folder);
    return Error::FailErrno(failure, Error::kCategoryFile, "cannot prepare the folder %s: %s", path.c_str(),
                            std::strerror(failure));
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != userId || (info.st_mode & 07777) != 0700) {
    close(folder);
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile,
                       "%s is not a private folder of user %u (a folder owned by that user with mode 0700)",
                       path.c_str(), unsigned(userId));
  }
  bool written = WriteInto(folder, path, userId, groupId, name, bytes, size);
  close(folder);
  return written;
}

}  // namespace Corvanta::System::Internal
