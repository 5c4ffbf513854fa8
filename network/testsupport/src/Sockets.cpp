// Loopback sockets that refuse or never answer, and the loopback-only set-up of the tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "Corvanta/Network/Test/TestServer.h"

namespace Corvanta::Network::Test {
namespace {
// A socket bound to a free loopback port; listening when asked. -1 when none can be made.
int BoundSocket(bool listening, int* port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (listening && listen(s, 64) != 0) ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(s);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return s;
}

std::string LoopbackUrl(int port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}
}  // namespace

// Bound but not listening: the kernel answers every connection with a reset.
RefusingPort::RefusingPort() {
  KeepToLoopback();
  socket_ = BoundSocket(false, &port_);
}
RefusingPort::~RefusingPort() {
  if (socket_ >= 0) close(socket_);
}
std::string RefusingPort::Url(const std::string& path) const { return LoopbackUrl(port_, path); }

// Listening but never accepting: the kernel completes the connections, nobody reads them.
SilentServer::SilentServer() {
  KeepToLoopback();
  socket_ = BoundSocket(true, &port_);
}
SilentServer::~SilentServer() {
  if (socket_ >= 0) close(socket_);
}
std::string SilentServer::Url(const std::string& path) const { return LoopbackUrl(port_, path); }

void KeepToLoopback() {
  // Before any thread of the test reads the environment.
  static const bool done = [] {
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);
    return true;
  }();
  (void)done;
}

bool HasIPv6Loopback() {
  int s = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  bool ok = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return ok;
}

}  // namespace Corvanta::Network::Test
