// Small file helpers of the module: whole-file reads and atomic replacement.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "System/SystemInternal.h"

namespace Corvanta::System::Internal {

// Wraps the system calls for reading, replacing and locating files, retrying reads and writes that
// a signal interrupts. Reading goes on to the end of the file without asking for its size, which
// suits /proc files that report zero. Replacement writes and syncs a temporary file and then
// renames it over the target, so readers see the old content or the new, not a mixture.
bool ReadWholeFile(const char* path, std::string* out, size_t maxSize) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  char chunk[4096];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    if (got == 0) break;
    // Checked before appending, so a file of exactly maxSize bytes is accepted. On failure out
    // keeps what was read so far.
    if (out->size() + size_t(got) > maxSize) {
      close(fd);
      return false;
    }
    out->append(chunk, size_t(got));
  }
  close(fd);
  return true;
}

// Returns 0 or the errno value, which lets the caller close and unlink before it reports.
int WriteAllAndSync(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t wrote = write(fd, bytes + done, size - done);
    if (wrote < 0) {
      if (errno != EINTR) return errno;
    } else {
      // write may take only part of the data; the loop goes on behind it.
      done += size_t(wrote);
    }
  }
  return fsync(fd) == 0 ? 0 : errno;
}

bool WriteFileAtomically(const std::string& path, const char* bytes, size_t size) {
  // Placing the temporary beside the target keeps both on one file system, as rename requires.
  std::string pattern = path + ".XXXXXX";
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Error::FailErrno(errno, Error::kCategoryFile, "cannot create a temporary file beside %s", path.c_str());
  int failure = WriteAllAndSync(fd, bytes, size);
  // close runs even after a failed write, but its error counts only if there was none before.
  if (close(fd) != 0 && !failure) failure = errno;
  if (!failure && rename(temporary.data(), path.c_str()) != 0) failure = errno;
  if (failure) {
    unlink(temporary.data());
    return Error::FailErrno(failure, Error::kCategoryFile, "cannot write %s: %s", path.c_str(), std::strerror(failure));
  }
  return true;
}

bool ProgramPathOfLink(const char* link, std::string* out) {
  std::vector<char> buffer(1024);
  for (;;) {
    ssize_t length = readlink(link, buffer.data(), buffer.size());
    if (length < 0) return false;
    // readlink cuts silently and adds no terminator, so a completely full buffer may be a cut path
    // and is retried at double size.
    if (size_t(length) < buffer.size()) {
      out->assign(buffer.data(), size_t(length));
      break;
    }
    if (buffer.size() > (1u << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
  // A replaced executable still runs from its old name.
  static const char kDeleted[] = " (deleted)";
  size_t suffix = sizeof kDeleted - 1;
  // "/opt/tool (deleted)" becomes "/opt/tool".
  if (out->size() > suffix && out->compare(out->size() - suffix, suffix, kDeleted) == 0) out->resize(out->size() - suffix);
  return true;
}

bool ExecutablePath(std::string* out) { return ProgramPathOfLink("/proc/self/exe", out); }

}  // namespace Corvanta::System::Internal
