#include "Corvanta/Frontend/Window/WakeUpListener.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace Corvanta::Frontend::Window {
namespace {

// A line longer than this is no "wakeUp".
constexpr size_t kMaxLineBytes = 64;

// The connection's first line (up to a line feed or the end), waiting at most a second for it: a
// peer that sends nothing never holds the next one up for long.
std::string FirstLine(int connection) {
  timeval limit{1, 0};
  (void)setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string line;
  char c = 0;
  while (line.size() <= kMaxLineBytes) {
    const ssize_t count = recv(connection, &c, 1, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0 || c == '\n') break;
    line += c;
  }
  return line;
}

}  // namespace

WakeUpListener::WakeUpListener(int listening, std::function<void()> wake)
    : listening_(listening), wake_(std::move(wake)), thread_([this] { Serve(); }) {}

WakeUpListener::~WakeUpListener() {
  (void)shutdown(listening_, SHUT_RDWR);  // ends the accept the thread waits in
  thread_.join();
  (void)close(listening_);
}

void WakeUpListener::Serve() {
  for (;;) {
    const int connection = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down
    }
    // Woken before the close, which tells the sender that its line was taken.
    if (FirstLine(connection) == "wakeUp") wake_();
    (void)close(connection);
  }
}

}  // namespace Corvanta::Frontend::Window
