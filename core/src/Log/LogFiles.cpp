#include "Log/LogFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"

namespace Corvanta::Log::Internal {

bool CreateFolders(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return true;
  // Note the components that do not exist yet: only those get their mode tightened.
  std::vector<std::string> missing;
  std::string probe = path;
  struct stat info {};
  while (!probe.empty() && probe != "/" && lstat(probe.c_str(), &info) != 0 && errno == ENOENT) {
    missing.push_back(probe);
    size_t slash = probe.find_last_of('/');
    if (slash == std::string::npos) break;
    probe.resize(slash);
  }
  if (missing.empty()) return File::IsDirectory(path.c_str());
  if (!File::CreateDirectoryEx(path.c_str(), true, true)) return false;
  // Without this, a process running with a permissive umask would leave folders others can
  // write into, and so plant links or files where our logs go.
  for (const std::string& created : missing)
    if (lstat(created.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 022))
      chmod(created.c_str(), info.st_mode & 07755);
  return true;
}

FILE* OpenLogFile(const std::string& path, const char* mode) {
  if (!mode || !*mode) return nullptr;
  bool plus = std::strchr(mode, '+') != nullptr;
  int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;  // non-blocking: a FIFO must not hang the logger
  switch (mode[0]) {
    case 'a':
      flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    case 'w':
      flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'r':
      flags |= plus ? O_RDWR : O_RDONLY;
      break;
    default:
      Error::Fail(Error::kBadArgument, Error::kCategoryFile, "bad log file mode \"%s\" for %s", mode, path.c_str());
      return nullptr;
  }
  int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) {
    Error::FailErrno(errno, Error::kCategoryFile, "cannot open the log file %s: %s", path.c_str(), std::strerror(errno));
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    Error::Fail(Error::kBadArgument, Error::kCategoryFile, "the log file %s is not a regular file", path.c_str());
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = fdopen(fd, mode);
  if (!file) {
    Error::FailErrno(errno, Error::kCategoryFile, "cannot open the log file %s: %s", path.c_str(), std::strerror(errno));
    close(fd);
  }
  return file;
}

}  // namespace Corvanta::Log::Internal
