/*
 * Makes log folders, opens log files and trims those that have grown too large, on POSIX
 * descriptors rather than stdio until the final stream is built. A trim reads the tail through
 * ReadNewestLines, writes it to a temporary file with WriteAll and renames that into place. The
 * path then names a new file, while a stream opened before the trim still writes to the old one,
 * so a caller has to close its stream first and open the path again afterwards, as BoundSlot does.
 * Nothing here keeps state between calls or takes a lock.
 */
#include "Log/LogFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Log.h"

namespace Corvanta::Log::Internal {
namespace {
constexpr char kCutNote[] = "# Older entries were removed here: this log keeps its newest lines only.\n";

// pread may return less than asked, so the loop goes on until size bytes are in. Reaching the end
// of the file first counts as failure, and the descriptor's own position never moves.
bool ReadAt(int fd, char* data, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t got = pread(fd, data, size, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= size_t(got);
    offset += uint64_t(got);
  }
  return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= size_t(put);
  }
  return true;
}

// The newest lines of the file, from the first line that starts within the last keepBytes.
bool ReadNewestLines(int fd, uint64_t size, uint64_t keepBytes, std::vector<char>* out) {
  // Needs keepBytes <= size, or the subtraction wraps; CutLogFile clamps it. With size 1000 and
  // keepBytes 300, start is 700 and the byte at 699 decides whether 700 begins a line.
  const uint64_t start = size - keepBytes;
  out->resize(size_t(keepBytes));
  if (!ReadAt(fd, out->data(), out->size(), start)) return false;
  // A cut inside a line would leave its tail without a time; a start on a line boundary keeps it.
  char before = '\n';
  if (start > 0 && !ReadAt(fd, &before, 1, start - 1)) return false;
  if (before != '\n') {
    // Drops everything through the first newline. A block without one is the inside of a single
    // long line and is kept as it is.
    auto end = std::find(out->begin(), out->end(), '\n');
    if (end != out->end()) out->erase(out->begin(), end + 1);
  }
  return true;
}
}  // namespace

bool CreateFolders(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return true;
  // Note the components that do not exist yet: only those get their mode tightened.
  std::vector<std::string> missing;
  std::string probe = path;
  struct stat info {};
  // Walks upwards until something exists: for /a/b/c with only /a present it notes /a/b/c, then
  // /a/b. lstat makes a dangling link count as present.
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
  // Asked of the descriptor, not the path, so the file checked is the very one that was opened.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    Error::Fail(Error::kBadArgument, Error::kCategoryFile, "the log file %s is not a regular file", path.c_str());
    return nullptr;
  }
  // Only the open needed the flag; it is cleared before stdio takes over the descriptor.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = fdopen(fd, mode);
  if (!file) {
    Error::FailErrno(errno, Error::kCategoryFile, "cannot open the log file %s: %s", path.c_str(), std::strerror(errno));
    // A failed fdopen leaves the descriptor with us; after success, fclose on the stream closes
    // it.
    close(fd);
  }
  return file;
}

bool CutLogFile(const std::string& path, uint64_t maxBytes, uint64_t keepBytes) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    return Error::FailErrno(errno, Error::kCategoryFile, "cannot open the log file %s: %s", path.c_str(),
                            std::strerror(errno));
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "the log file %s is not a regular file", path.c_str());
  }
  if (uint64_t(info.st_size) <= maxBytes) {
    close(fd);
    return true;
  }
  std::vector<char> newest;
  const bool read = ReadNewestLines(fd, uint64_t(info.st_size), std::min(keepBytes, uint64_t(info.st_size)), &newest);
  // Saved because close may change errno.
  const int readErrno = errno;
  close(fd);
  if (!read)
    return Error::FailErrno(readErrno, Error::kCategoryFile, "cannot read the log file %s: %s", path.c_str(),
                            std::strerror(readErrno));

  // The cut log replaces the whole one only once it is on the disk: a failure keeps the old file.
  std::string temp = path + ".cut-XXXXXX";
  // Fills in the X characters inside temp itself. Being in the same folder keeps the rename within
  // one file system, where it replaces the old name in one step.
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0)
    return Error::FailErrno(errno, Error::kCategoryFile, "cannot create %s: %s", temp.c_str(), std::strerror(errno));
  // mkostemp creates the file as 0600, so the old permissions are copied over. The - 1 leaves out
  // the note's terminating zero.
  bool written = fchmod(out, info.st_mode & 0777) == 0 && WriteAll(out, kCutNote, sizeof kCutNote - 1) &&
                 WriteAll(out, newest.data(), newest.size()) && fsync(out) == 0;
  // close stands first so that it runs even after a failed write.
  written = close(out) == 0 && written;
  if (!written || rename(temp.c_str(), path.c_str()) != 0) {
    const int failed = errno;
    unlink(temp.c_str());
    return Error::FailErrno(failed, Error::kCategoryFile, "cannot cut the log file %s down: %s", path.c_str(),
                            std::strerror(failed));
  }
  return true;
}

}  // namespace Corvanta::Log::Internal

namespace Corvanta::Log {

bool BoundLogFile(const char* path) {
  if (!path || !*path) return false;
  return Internal::CutLogFile(path, kMaxLogBytes, kKeptLogBytes);
}

}  // namespace Corvanta::Log
