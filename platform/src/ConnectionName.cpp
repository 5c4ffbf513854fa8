// Registered connection names as lock files held with flock.
#include "Corvanta/Platform/ConnectionName.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

namespace Corvanta::Platform {
namespace {

struct Held {
  std::mutex mutex;
  std::map<std::string, int> locks;  // name -> locked descriptor, guarded by mutex
};

Held& GetHeld() {
  static Held* held = new Held;  // lives to the process's end: its descriptors hold the names
  return *held;
}

// The lock file's name in its folder: the name's letters and digits, then a hash of the whole, so
// that any name (a product's, which comes from its data) gives one plain file name.
std::string ConnectionFileName(const std::string& name) {
  std::string file = "instance-";
  for (unsigned char c : name) {
    if (file.size() >= 80) break;
    file += std::isalnum(c) ? char(c) : '_';
  }
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "-%016llx.lock", (unsigned long long)hash);
  return file + suffix;
}

}  // namespace

NameRegistration RegisterConnectionName(const std::string& folder, const std::string& name) {
  Held& held = GetHeld();
  std::lock_guard<std::mutex> hold(held.mutex);
  if (held.locks.count(name)) return NameRegistration::kTaken;
  const std::string path = folder + "/" + ConnectionFileName(name);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return NameRegistration::kFailed;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return error == EWOULDBLOCK ? NameRegistration::kTaken : NameRegistration::kFailed;
  }
  held.locks[name] = fd;
  return NameRegistration::kRegistered;
}

bool ReleaseConnectionName(const std::string& name) {
  Held& held = GetHeld();
  std::lock_guard<std::mutex> hold(held.mutex);
  auto it = held.locks.find(name);
  if (it == held.locks.end()) return false;
  close(it->second);  // the file stays: removing it could free a name another process is locking
  held.locks.erase(it);
  return true;
}

}  // namespace Corvanta::Platform
