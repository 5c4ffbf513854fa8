// A controlling agent for the tests and the demo: it listens on 127.0.0.1, accepts one
// installer, reads its frames on a thread of its own and answers its questions.
//
// It keeps every byte it received, so that a test can check the framing, and every whole message
// it read. Answers go through a server-mode channel. Every wait is bounded; the destructor
// closes the connection and joins the thread. Its methods may be called from any thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Network/CommChannel.h"

namespace Corvanta::Network::Test {

struct ReceivedMessage {
  CommChannel::Message header;
  std::string payload;
};

class FakeAgent {
 public:
  enum class Answer { kYes, kNo, kSilent };

  FakeAgent();
  ~FakeAgent();
  FakeAgent(const FakeAgent&) = delete;
  FakeAgent& operator=(const FakeAgent&) = delete;

  // Listens on 127.0.0.1 (port 0: any) and accepts the first connection on its thread; false when
  // the port cannot be bound.
  [[nodiscard]] bool Start(uint16_t port = 0);
  int Port() const { return port_; }

  // How a question is answered: yes (0x7001, parameter 1 = 0), no (parameter 1 = 1) or not at all.
  void SetAnswer(Answer answer);
  // Answers a question now: the one with this id, from the same peer.
  bool SendAnswer(int32_t id, uint32_t parameter1);
  // Before Start: the connection's receive buffer this size (0: the system's); with StopReading,
  // a sender soon blocks.
  void SetReceiveBufferBytes(int bytes);
  // Stops and resumes reading the connection.
  void StopReading();
  void ResumeReading();
  // Closes the connection (the installer sees its peer gone).
  void CloseConnection();

  bool Connected() const;
  // Waits (bounded) for that many whole messages, for the connection, or for the installer to close.
  bool WaitForMessages(size_t count, int32_t limitMs = 10000) const;
  bool WaitForConnection(int32_t limitMs = 10000) const;
  bool WaitForPeerClosed(int32_t limitMs = 10000) const;

  std::vector<ReceivedMessage> Messages() const;
  std::string RawBytes() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  int port_ = 0;
};

// The frames in a byte stream: whole messages in order; *rest (when given) gets the bytes of a
// frame cut short at the end.
std::vector<ReceivedMessage> ParseFrames(const std::string& bytes, std::string* rest = nullptr);

}  // namespace Corvanta::Network::Test
