/*
 * Checks the exact bytes a channel puts on its socket, and how ids and header fields are set
 * before they go out. The fixture hands one end of a local socket pair to a client channel and
 * reads the other end, so no agent or receiving thread is needed. A test sends, drains the peer's
 * end, then looks at single words by offset or lets ParseFrames split the bytes into messages.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Corvanta/Network/CommChannel.h"
#include "Corvanta/Network/Test/FakeAgent.h"

namespace Corvanta::CommChannel {
namespace {
using Network::Test::ParseFrames;
using Network::Test::ReceivedMessage;

// A client channel on one end of a socket pair; the test reads the other end.
class CommChannelFramingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    channel.Adopt(fds[0]);
    peer = fds[1];
  }
  // Closes the test's end only; the other was handed to the channel by Adopt.
  void TearDown() override { ::close(peer); }
  // Every byte that is waiting at the peer's end.
  std::string Drain() {
    std::string out;
    char buffer[4096];
    for (;;) {
      // Does not block: on a local socket pair the bytes of a finished Send are already queued
      // here. An empty queue (-1) and a closed peer (0) both end the loop.
      ssize_t got = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got <= 0) return out;
      out.append(buffer, size_t(got));
    }
  }
  uint32_t Word(const std::string& bytes, size_t offset) {
    uint32_t value;
    // Copied rather than cast, since the offset need not be aligned. The value is read in this
    // machine's byte order, which is also the sender's.
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
  }
  CVcc channel{CVcc::kClient};
  int peer = -1;
};

// The frame is a length word of 4 bytes holding 52, then the 52-byte header. An offset written 4 +
// n below is therefore byte n of the header.
TEST_F(CommChannelFramingTest, AMessageWithoutPayloadIs56Bytes) {
  Message m;
  CVcc::InitMessage(&m, nullptr);
  m.type = kMessageProgress;
  m.parameter1 = 30000;
  m.parameter2 = 1000000;
  m.payloadAddress = 0x12345678;  // whatever the caller left there
  ASSERT_EQ(channel.Send(&m, nullptr, 0, nullptr, -1), 0);
  const std::string bytes = Drain();
  ASSERT_EQ(bytes.size(), 56u);
  EXPECT_EQ(Word(bytes, 0), 52u);
  EXPECT_EQ(bytes[4], 0) << "byte 0: the sender's byte order, 0 on little-endian";
  EXPECT_EQ(bytes[5], 0) << "no flags";
  EXPECT_EQ(Word(bytes, 4 + 4), kMessageProgress);
  EXPECT_EQ(Word(bytes, 4 + 8), 30000u);
  EXPECT_EQ(Word(bytes, 4 + 12), 1000000u);
  EXPECT_EQ(Word(bytes, 4 + 36), 17u) << "the first free-running id, above the 16 slots";
  EXPECT_EQ(Word(bytes, 4 + 44), 0u);
  EXPECT_EQ(Word(bytes, 4 + 48), 0u) << "no address of ours goes out";
}

TEST_F(CommChannelFramingTest, ATextMessageCarriesItsPayloadFramedAfterTheHeader) {
  const char payload[] = "\0Welcome";  // an empty action text, the text, each ended by a zero byte
  Message m;
  CVcc::InitMessage(&m, nullptr);
  m.type = kMessageText;
  m.parameter3 = 100;
  m.parameter4 = 0;
  m.parameter5 = 7;
  // One zero byte, the 7 letters and the closing zero make 9, while parameter5 counts the letters
  // alone.
  m.payloadLength = 9;
  ASSERT_EQ(channel.Send(&m, payload, 0, nullptr, -1), 0);
  const std::string bytes = Drain();
  ASSERT_EQ(bytes.size(), 4u + 52 + 4 + 9);
  EXPECT_EQ(Word(bytes, 4 + 44), 9u);
  EXPECT_EQ(Word(bytes, 4 + 48), 0u) << "the payload's address stays ours";
  EXPECT_EQ(Word(bytes, 56), 9u);
  // The length is given because the text starts with a zero byte, at which a plain conversion to
  // std::string would stop.
  EXPECT_EQ(bytes.substr(60), std::string("\0Welcome\0", 9));
  std::vector<ReceivedMessage> frames = ParseFrames(bytes);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].header.parameter5, 7u);
}

TEST_F(CommChannelFramingTest, IdsOfAnswersAndFreeRunningIds) {
  Message request{};
  request.id = 5;
  request.flags = kFlagReplyWanted;
  Message answer;
  CVcc::InitMessage(&answer, &request);
  EXPECT_EQ(answer.id, 5);
  EXPECT_EQ(answer.flags, kFlagKeepId);
  answer.type = kMessageAnswer;
  ASSERT_EQ(channel.Send(&answer, nullptr, 0, nullptr, -1), 0);
  Message plain;
  CVcc::InitMessage(&plain, nullptr);
  ASSERT_EQ(channel.Send(&plain, nullptr, 0, nullptr, -1), 0);
  // The same message again: without kFlagKeepId, Send gives it a new id each time. The answer
  // before used up no number, so the count starts at 17.
  ASSERT_EQ(channel.Send(&plain, nullptr, 0, nullptr, -1), 0);
  std::vector<ReceivedMessage> frames = ParseFrames(Drain());
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].header.id, 5) << "an answer keeps its request's id";
  EXPECT_EQ(frames[1].header.id, 17);
  EXPECT_EQ(frames[2].header.id, 18);
}

TEST_F(CommChannelFramingTest, ClearMessageKeepsTheParametersAndTheId) {
  Message m;
  // All bits set, so that a field ClearMessage skips still shows it: the id reads as -1, the
  // parameters as 0xFFFFFFFF.
  std::memset(&m, 0xFF, sizeof m);
  CVcc::ClearMessage(&m);
  EXPECT_EQ(m.byteOrder, 0);
  EXPECT_EQ(m.flags, 0);
  EXPECT_EQ(m.type, 0u);
  EXPECT_EQ(m.payloadLength, 0u);
  EXPECT_EQ(m.payloadAddress, 0u);
  EXPECT_EQ(m.reserved40, 0u);
  EXPECT_EQ(m.parameter1, 0xFFFFFFFFu);
  EXPECT_EQ(m.id, -1);
}

// A client channel sends on its own connection when given -1. A server has to name the client's
// socket, so the same call fails here even though one client has been added.
TEST(CommChannelServer, WithoutASocketNothingIsSent) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  CVcc server(CVcc::kServer);
  server.AddClient(fds[0]);
  Message m;
  CVcc::InitMessage(&m, nullptr);
  m.type = kMessageProgress;
  EXPECT_EQ(server.Send(&m, nullptr, 0, nullptr, -1), -1);
  EXPECT_EQ(server.LastError(), kErrorNoSocket);
  char byte;
  EXPECT_EQ(::recv(fds[1], &byte, 1, MSG_DONTWAIT), -1);
  EXPECT_TRUE(server.IsConnected(fds[0]));
  // The far end of the pair was never added, so the server does not know it.
  EXPECT_FALSE(server.IsConnected(fds[1]));
  ::close(fds[1]);
}

}  // namespace
}  // namespace Corvanta::CommChannel
