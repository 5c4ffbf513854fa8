// The channel's life: construction, sockets, connecting, closing, the event handler and the
// header helpers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CommChannel/CommChannelInternal.h"
#include "Corvanta/Debug.h"
#include "Corvanta/Network/CommChannel.h"

namespace Corvanta::CommChannel {

CVcc::CVcc(Mode mode) : CVcc(mode, Options{}) {}

// A slot count of 0 or less still gives one slot. Send raises idCounter_ before using it, so with
// 8 slots the first free-running id is 9, while questions carry 1 to 8.
CVcc::CVcc(Mode mode, const Options& options)
    : mode_(mode), options_(options), slots_(size_t(options.slotCount > 0 ? options.slotCount : 1)) {
  // Free-running ids stay above the reply-slot ids.
  idCounter_ = int32_t(slots_.size());
}

// Close only shuts the connections down; the descriptors are released here. A thread in Receive
// must have returned before the object goes, because it still uses the descriptor and the mutex.
CVcc::~CVcc() {
  Close();
  std::lock_guard<std::mutex> hold(mutex_);
  if (ownSocket_ >= 0) ::close(ownSocket_);
  for (const Client& client : clients_) ::close(client.socket);
}

// Given a request, the header becomes its answer. A request with id 3 that wants a reply yields id
// 3 with kFlagKeepId: Send then leaves the id alone, and the asker's StoreAnswer finds slot index
// 2 by it.
void CVcc::InitMessage(Message* header, const Message* request) {
  if (!header) {
    Debug::Assert("pCur != NULL", __FILE__, __LINE__);
    return;
  }
  std::memset(header, 0, sizeof *header);
  if (!request) return;
  header->id = request->id;
  if (request->flags & kFlagReplyWanted) header->flags |= kFlagKeepId;
}

// The id survives, but kFlagKeepId goes with the other flags, so Send numbers the message anew
// unless the flag is set again.
void CVcc::ClearMessage(Message* header) {
  header->byteOrder = 0;
  header->flags = 0;
  header->type = 0;
  header->reserved40 = 0;
  header->payloadLength = 0;
  header->payloadAddress = 0;
}

void Internal::SetSendTimeout(int socket, uint32_t ms) {
  timeval timeout{};
  // 1500 ms becomes 1 s and 500000 us; the microsecond part must stay below one million.
  timeout.tv_sec = ms / 1000;
  timeout.tv_usec = suseconds_t(ms % 1000) * 1000;
  (void)setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

void CVcc::ConfigureSocket(int socket) const { Internal::SetSendTimeout(socket, options_.sendTimeoutMs); }

// Takes numeric IPv4 or IPv6 text only; no name is looked up. On success the channel owns the new
// socket.
bool CVcc::Connect(const char* host, uint16_t port, std::string* why) {
  sockaddr_storage address{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (host && inet_pton(AF_INET, host, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof *v4;
  } else if (host && inet_pton(AF_INET6, host, &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof *v6;
  } else {
    if (why) *why = std::string("not a numeric address: ") + (host ? host : "(none)");
    return false;
  }
  int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (why) *why = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  int result;
  do {
    result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // The text is built before the close, which may overwrite errno.
    if (why) *why = std::string("cannot connect to ") + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  Adopt(fd);
  return true;
}

// Takes ownership of the socket and replaces any earlier one. Clearing ownLost_ makes a client
// channel count as connected again.
void CVcc::Adopt(int socket) {
  ConfigureSocket(socket);
  std::lock_guard<std::mutex> hold(mutex_);
  if (ownSocket_ >= 0) ::close(ownSocket_);
  ownSocket_ = socket;
  ownLost_ = false;
}

// The channel owns the socket from here on. A lost client is only flagged, and its descriptor
// stays open until the destructor, so the system cannot give its number to a newer connection
// meanwhile.
void CVcc::AddClient(int socket) {
  ConfigureSocket(socket);
  std::lock_guard<std::mutex> hold(mutex_);
  clients_.push_back({socket, false});
}

void CVcc::Close() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Set under the mutex that Send's wait loop holds while testing it, so a waiter either sees the
  // flag or gets the wake-up below.
  closing_ = true;
  // Shut down, not closed: the thread in Receive still reads the descriptor until it returns.
  if (ownSocket_ >= 0) ::shutdown(ownSocket_, SHUT_RDWR);
  for (const Client& client : clients_) ::shutdown(client.socket, SHUT_RDWR);
  answered_.notify_all();
}

bool CVcc::IsConnected(int socket) {
  std::lock_guard<std::mutex> hold(mutex_);
  return ConnectedLocked(socket);
}

// The caller holds mutex_. A client channel ignores the argument and answers for its own
// connection; a server channel answers false for a socket it does not know.
bool CVcc::ConnectedLocked(int socket) const {
  if (mode_ == kClient) return ownSocket_ >= 0 && !ownLost_;
  if (mode_ == kServer) {
    for (const Client& client : clients_)
      if (client.socket == socket) return !client.lost;
  }
  return false;
}

// -1 stands for a client's own connection. On a server it stays -1, which Receive takes as nothing
// to read.
int CVcc::ResolveSocket(int socket) const {
  if (socket != -1) return socket;
  return mode_ == kClient ? ownSocket_ : -1;
}

// The caller holds mutex_. The shutdown ends a recv blocked in Receive, and the wake-up lets
// Send's waiters find the connection gone through CheckReply. Repeated calls do no more, so Send
// and Receive may both report the same loss.
void CVcc::MarkLost(int socket) {
  if (mode_ == kClient && (socket == ownSocket_ || socket == -1)) {
    ownLost_ = true;
  } else {
    for (Client& client : clients_)
      if (client.socket == socket) client.lost = true;
  }
  if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
  answered_.notify_all();
}

// The last failure stays readable: a later successful Send does not reset it.
int32_t CVcc::LastError() {
  std::lock_guard<std::mutex> hold(mutex_);
  return lastError_;
}

int64_t CVcc::DroppedAnswers() {
  std::lock_guard<std::mutex> hold(mutex_);
  return droppedAnswers_;
}

// Waits for a handler call in progress, so the old handler is no longer running on return. A
// handler must not call this itself, as NotifyHandler holds the same mutex around it.
void CVcc::SetEventHandler(EventHandler handler, uintptr_t argument) {
  std::lock_guard<std::mutex> hold(handlerMutex_);
  handler_ = handler;
  handlerArgument_ = argument;
}

void CVcc::SetEventHandlerSuspended(bool suspended) { handlerSuspended_.store(suspended ? 1 : 0); }

// True means that a handler was called; what it returned is ignored.
bool CVcc::NotifyHandler(int32_t event) {
  if (handlerSuspended_.load()) return false;
  std::lock_guard<std::mutex> hold(handlerMutex_);
  if (!handler_) return false;
  (void)handler_(handlerArgument_, event);
  return true;
}

}  // namespace Corvanta::CommChannel
