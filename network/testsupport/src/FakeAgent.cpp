// The tests' agent: one accepted connection, its frames read and recorded, questions answered.
#include "Corvanta/Network/Test/FakeAgent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace Corvanta::Network::Test {
using CommChannel::CVcc;
using CommChannel::Message;

// Accepts one connection on a thread of its own, gathers the received bytes, cuts whole frames out
// of them and replies to those that ask for it. The thread and the public methods meet in this
// state under one mutex, and the condition variable carries news both ways: arrivals to the
// waiting test, resume and stop to the thread. Start must finish the listener before it launches
// the thread, and the destructor must set the stop flag before it unblocks and joins it. Replies
// are sent with the mutex released, so a slow peer does not block the other methods.
struct FakeAgent::State {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  int listener = -1;
  // Keeps its number after the connection has ended, so it says only that one was accepted.
  int connection = -1;          // GUARDED_BY(mutex)
  bool peerClosed = false;      // GUARDED_BY(mutex)
  bool reading = true;          // GUARDED_BY(mutex)
  bool stopping = false;        // GUARDED_BY(mutex)
  int receiveBufferBytes = 0;   // GUARDED_BY(mutex)
  Answer answer = Answer::kYes;  // GUARDED_BY(mutex)
  std::string raw;              // GUARDED_BY(mutex)
  std::vector<ReceivedMessage> messages;  // GUARDED_BY(mutex)
  // raw is never trimmed, because RawBytes returns all of it; this offset marks where the next
  // frame starts.
  size_t parsed = 0;            // GUARDED_BY(mutex): bytes of raw taken into messages
  CVcc channel{CVcc::kServer};
  std::thread thread;

  void Run();
  void Reply(const ReceivedMessage& question);
  // done runs with the mutex held, so it reads the state directly and must not lock again.
  bool WaitFor(int32_t limitMs, const std::function<bool()>& done) const {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, std::chrono::milliseconds(limitMs), done);
  }
};

namespace {
// The whole frame at offset at: its size, with the message in *m; 0 while it is incomplete.
size_t ParseOne(const std::string& bytes, size_t at, ReceivedMessage* m) {
  // at must not exceed the size, or the unsigned subtraction wraps; callers keep to this by adding
  // only sizes returned from here.
  const size_t left = bytes.size() - at;
  // A frame is 4 leading bytes and the Message, followed, only when payloadLength is not 0, by 4
  // more bytes and the payload. A payload of 10 thus makes sizeof(Message) + 18 bytes.
  if (left < 4 + sizeof(Message)) return 0;
  // Copied because a frame can start at any offset, aligned or not. The header is filled in even
  // if the payload turns out incomplete, so *m counts only when the result is not 0.
  std::memcpy(&m->header, bytes.data() + at + 4, sizeof(Message));
  const uint32_t payloadLength = m->header.payloadLength;
  if (!payloadLength) {
    // Run reuses one message for successive frames, so the payload of the previous one has to go.
    m->payload.clear();
    return 4 + sizeof(Message);
  }
  const size_t size = 4 + sizeof(Message) + 4 + size_t(payloadLength);
  if (left < size) return 0;
  m->payload.assign(bytes.data() + at + 8 + sizeof(Message), payloadLength);
  return size;
}
}  // namespace

std::vector<ReceivedMessage> ParseFrames(const std::string& bytes, std::string* rest) {
  std::vector<ReceivedMessage> out;
  size_t at = 0;
  for (;;) {
    ReceivedMessage m;
    const size_t size = ParseOne(bytes, at, &m);
    if (!size) break;
    out.push_back(std::move(m));
    at += size;
  }
  // at stopped at the first incomplete frame, so the rest is empty when the bytes end on a frame
  // boundary.
  if (rest) *rest = bytes.substr(at);
  return out;
}

void FakeAgent::State::Reply(const ReceivedMessage& question) {
  FakeAgent::Answer how;
  {
    std::lock_guard<std::mutex> hold(mutex);
    how = answer;
  }
  if (how == Answer::kSilent || !(question.header.flags & CommChannel::kFlagReplyWanted)) return;
  Message reply;
  CVcc::InitMessage(&reply, &question.header);
  // Set after InitMessage, so that its initialisation cannot overwrite the type and the parameter.
  reply.type = CommChannel::kMessageAnswer;
  reply.parameter1 = how == Answer::kYes ? 0 : 1;
  int fd;
  {
    std::lock_guard<std::mutex> hold(mutex);
    fd = connection;
  }
  (void)channel.Send(&reply, nullptr, 0, nullptr, fd);
}

void FakeAgent::State::Run() {
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  {
    std::lock_guard<std::mutex> hold(mutex);
    // A connection accepted while stopping has not reached the channel yet, so it is closed here.
    // peerClosed is set even though nobody was served, which releases WaitForPeerClosed.
    if (fd < 0 || stopping) {
      if (fd >= 0) ::close(fd);
      peerClosed = true;
      changed.notify_all();
      return;
    }
    connection = fd;
  }
  channel.AddClient(fd);  // the channel closes it
  changed.notify_all();
  char buffer[65536];
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(mutex);
      // Pausing happens between reads; unread bytes then pile up in the socket's buffers until the
      // sender blocks.
      changed.wait(hold, [&] { return reading || stopping; });
      if (stopping) break;
    }
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::vector<ReceivedMessage> questions;
    {
      std::lock_guard<std::mutex> hold(mutex);
      raw.append(buffer, size_t(got));
      ReceivedMessage m;
      // One read may bring a frame and a half: the loop takes the first, and the half stays in raw
      // until a later read completes it.
      while (size_t size = ParseOne(raw, parsed, &m)) {
        parsed += size;
        if (m.header.flags & CommChannel::kFlagReplyWanted) questions.push_back(m);
        messages.push_back(m);
      }
      changed.notify_all();
    }
    // Answered after the lock is released, because Reply takes the same mutex, which is not
    // recursive. A test may therefore see a question in Messages before its answer has gone out.
    for (const ReceivedMessage& q : questions) Reply(q);
  }
  std::lock_guard<std::mutex> hold(mutex);
  peerClosed = true;
  changed.notify_all();
}

FakeAgent::FakeAgent() : state_(std::make_shared<State>()) {}

FakeAgent::~FakeAgent() {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->stopping = true;
    state_->changed.notify_all();
  }
  // Wakes a thread still blocked in accept when no installer ever connected.
  if (state_->listener >= 0) ::shutdown(state_->listener, SHUT_RDWR);
  state_->channel.Close();
  if (state_->thread.joinable()) state_->thread.join();
  // Closed only after the join, so the descriptor's number cannot be reused while the thread may
  // still accept on it.
  if (state_->listener >= 0) ::close(state_->listener);
}

bool FakeAgent::Start(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int on = 1;
  (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    // Set on the listening socket before listen, since the accepted connection inherits the size
    // and TCP settles its window scaling during the handshake.
    if (state_->receiveBufferBytes > 0)
      (void)setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &state_->receiveBufferBytes, sizeof state_->receiveBufferBytes);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return false;
  }
  // getsockname has replaced the requested port with the bound one, so port 0 becomes the number
  // the system chose.
  port_ = ntohs(address.sin_port);
  state_->listener = fd;
  // The thread holds its own reference, so the state lives at least as long as Run.
  state_->thread = std::thread([state = state_] { state->Run(); });
  return true;
}

void FakeAgent::SetAnswer(Answer answer) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->answer = answer;
}

bool FakeAgent::SendAnswer(int32_t id, uint32_t parameter1) {
  // Only the id and the reply flag are filled in, so the answer can name an id that no received
  // message carried.
  Message question{};
  question.id = id;
  question.flags = CommChannel::kFlagReplyWanted;
  Message reply;
  CVcc::InitMessage(&reply, &question);
  reply.type = CommChannel::kMessageAnswer;
  reply.parameter1 = parameter1;
  int fd;
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    fd = state_->connection;
  }
  return fd >= 0 && state_->channel.Send(&reply, nullptr, 0, nullptr, fd) == 0;
}

void FakeAgent::SetReceiveBufferBytes(int bytes) {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->receiveBufferBytes = bytes;
}

// A thread already waiting in recv still records what that one call returns; the pause starts
// after it.
void FakeAgent::StopReading() {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->reading = false;
}

void FakeAgent::ResumeReading() {
  std::lock_guard<std::mutex> hold(state_->mutex);
  state_->reading = true;
  state_->changed.notify_all();
}

void FakeAgent::CloseConnection() { state_->channel.Close(); }

bool FakeAgent::Connected() const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  // Both checks are needed, as the descriptor stays set after the peer has gone.
  return state_->connection >= 0 && !state_->peerClosed;
}

bool FakeAgent::WaitForMessages(size_t count, int32_t limitMs) const {
  // Counts all messages since the start: after two have arrived, waiting for two more takes a
  // count of 4.
  return state_->WaitFor(limitMs, [&] { return state_->messages.size() >= count; });
}

bool FakeAgent::WaitForConnection(int32_t limitMs) const {
  return state_->WaitFor(limitMs, [&] { return state_->connection >= 0; });
}

bool FakeAgent::WaitForPeerClosed(int32_t limitMs) const {
  return state_->WaitFor(limitMs, [&] { return state_->peerClosed; });
}

std::vector<ReceivedMessage> FakeAgent::Messages() const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  // Returns a copy made under the lock, so the caller can walk it while the thread adds more.
  return state_->messages;
}

std::string FakeAgent::RawBytes() const {
  std::lock_guard<std::mutex> hold(state_->mutex);
  return state_->raw;
}

}  // namespace Corvanta::Network::Test
