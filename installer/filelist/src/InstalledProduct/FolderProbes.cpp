// The folder check's questions to the file system: free space and the immutable flag.
#include "InstalledProduct/FolderProbes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <mutex>

#include "Corvanta/File.h"

namespace Corvanta::Installer::FolderProbes {
namespace {

// Guards both probes; it is held only while one is copied or replaced, not while one runs.
std::mutex probeMutex;
std::function<uint64_t(const std::string&)> freeSpaceProbe;
std::function<bool(const std::string&)> immutableProbe;

bool ReadImmutableFlag(const std::string& folder) {
  // O_NONBLOCK keeps the open from hanging if the path turns out to be a FIFO.
  int fd = ::open(folder.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // A file system without these flags fails the request, which reads as not immutable, just like a
  // folder that cannot be opened.
  bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0;
  ::close(fd);
  return immutable;
}

}  // namespace

uint64_t FreeSpace(const std::string& path) {
  std::function<uint64_t(const std::string&)> probe;
  {
    // The probe is copied so that it runs outside the lock: a slow one holds up no other thread,
    // and one that sets a probe itself does not deadlock.
    std::lock_guard<std::mutex> lock(probeMutex);
    probe = freeSpaceProbe;
  }
  return probe ? probe(path) : File::GetFreeSpace(path.c_str());
}

bool IsImmutable(const std::string& folder) {
  std::function<bool(const std::string&)> probe;
  {
    std::lock_guard<std::mutex> lock(probeMutex);
    probe = immutableProbe;
  }
  return probe ? probe(folder) : ReadImmutableFlag(folder);
}

namespace Testing {
void SetFreeSpace(std::function<uint64_t(const std::string&)> probe) {
  std::lock_guard<std::mutex> lock(probeMutex);
  freeSpaceProbe = std::move(probe);
}
void SetImmutable(std::function<bool(const std::string&)> probe) {
  std::lock_guard<std::mutex> lock(probeMutex);
  immutableProbe = std::move(probe);
}
}  // namespace Testing

}  // namespace Corvanta::Installer::FolderProbes
