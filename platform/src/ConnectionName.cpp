// Registered connection names as abstract Unix-domain sockets.
#include "Corvanta/Platform/ConnectionName.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace Corvanta::Platform {
namespace {

struct Held {
  std::mutex mutex;
  std::map<std::string, int> sockets;  // name -> bound descriptor, guarded by mutex
};

Held& GetHeld() {
  static Held* held = new Held;  // lives to the process's end: its descriptors hold the names
  return *held;
}

// The socket address of a name: a NUL, then "corvanta.<uid>:" and the name. A name that does not
// fit keeps its beginning and ends in a hash of the whole, so that long names stay apart.
socklen_t AddressOf(const std::string& name, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::string text = "corvanta." + std::to_string(getuid()) + ":" + name;
  const size_t room = sizeof address->sun_path - 1;
  if (text.size() > room) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char suffix[18];
    std::snprintf(suffix, sizeof suffix, "#%016llx", (unsigned long long)hash);
    text = text.substr(0, room - 17) + suffix;
  }
  std::memcpy(address->sun_path + 1, text.data(), text.size());
  return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + text.size());
}

}  // namespace

NameRegistration RegisterConnectionName(const std::string& name) {
  Held& held = GetHeld();
  std::lock_guard<std::mutex> hold(held.mutex);
  if (held.sockets.count(name)) return NameRegistration::kTaken;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return NameRegistration::kFailed;
  sockaddr_un address;
  socklen_t length = AddressOf(name, &address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return error == EADDRINUSE ? NameRegistration::kTaken : NameRegistration::kFailed;
  }
  held.sockets[name] = fd;
  return NameRegistration::kRegistered;
}

bool ReleaseConnectionName(const std::string& name) {
  Held& held = GetHeld();
  std::lock_guard<std::mutex> hold(held.mutex);
  auto it = held.sockets.find(name);
  if (it == held.sockets.end()) return false;
  close(it->second);
  held.sockets.erase(it);
  return true;
}

}  // namespace Corvanta::Platform
