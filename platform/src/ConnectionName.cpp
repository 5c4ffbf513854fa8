// Registered connection names as lock files held with flock.
#include "Corvanta/Platform/ConnectionName.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

std::string NameHash(const std::string& name) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)hash);
  return text;
}

// The lock file's name in its folder: the name's letters and digits, then a hash of the whole, so
// that any name (a product's, which comes from its data) gives one plain file name.
std::string ConnectionFileName(const std::string& name) {
  std::string file = "instance-";
  for (unsigned char c : name) {
    if (file.size() >= 80) break;
    file += std::isalnum(c) ? char(c) : '_';
  }
  return file + "-" + NameHash(name) + ".lock";
}

// The socket's address: the hash alone, as a socket's path has at most 107 bytes.
bool SocketAddress(const std::string& folder, const std::string& name, sockaddr_un* address) {
  const std::string path = folder + "/instance-" + NameHash(name) + ".sock";
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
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

int ListenOnConnectionName(const std::string& folder, const std::string& name) {
  Held& held = GetHeld();
  std::lock_guard<std::mutex> hold(held.mutex);
  if (!held.locks.count(name)) {
    errno = EPERM;
    return -1;
  }
  sockaddr_un address;
  if (!SocketAddress(folder, name, &address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The name is ours: a socket left by a holder that ended is stale.
  (void)unlink(address.sun_path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool SendToConnectionName(const std::string& folder, const std::string& name, const std::string& text) {
  sockaddr_un address;
  if (!SocketAddress(folder, name, &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  for (size_t done = 0; sent && done < text.size();) {
    const ssize_t count = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    sent = count > 0;
    if (sent) done += size_t(count);
  }
  // The holder closes once it has read the text: waiting for that (two seconds at most) lets the
  // sender know it was taken.
  if (sent) {
    (void)shutdown(fd, SHUT_WR);
    timeval limit{2, 0};
    (void)setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte;
    while (recv(fd, &byte, 1, 0) > 0) {
    }
  }
  close(fd);
  return sent;
}

}  // namespace Corvanta::Platform
