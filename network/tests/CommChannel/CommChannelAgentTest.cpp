/*
 * Runs a client channel against a fake agent over loopback TCP and checks what its callers see
 * when the agent answers, stays silent, closes or stops reading. The fixture's Connect starts the
 * agent, connects the channel and leaves Receive running on a second thread, which takes in the
 * answers while Send waits on the test's thread or on one it starts. What went over the wire is
 * read back from the agent, as whole messages or as raw bytes. TearDown closes the channel before
 * it joins the receiving thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "Corvanta/Network/CommChannel.h"
#include "Corvanta/Network/Test/FakeAgent.h"

namespace Corvanta::CommChannel {
namespace {
using Network::Test::FakeAgent;
using Network::Test::ParseFrames;
using Network::Test::ReceivedMessage;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

Message Ask() {
  Message m;
  CVcc::InitMessage(&m, nullptr);
  m.type = kMessageAsk;
  m.parameter1 = 1;
  return m;
}

// The tests use parameter1 as a marker: it tells which of several progress messages reached the
// agent, and in what order.
Message Progress(uint32_t value) {
  Message m;
  CVcc::InitMessage(&m, nullptr);
  m.type = kMessageProgress;
  m.parameter1 = value;
  m.parameter2 = 1000000;
  return m;
}

// A client channel connected to a fake agent on loopback, its receiving side on a thread.
class CommChannelAgentTest : public ::testing::Test {
 protected:
  // The agent starts first, because its port is needed to connect. Settings that shape the
  // connection, such as the agent's receive buffer, have to be made before this call.
  void Connect(const CVcc::Options& options = {}) {
    ASSERT_TRUE(agent.Start());
    channel = std::make_unique<CVcc>(CVcc::kClient, options);
    std::string why;
    ASSERT_TRUE(channel->Connect("127.0.0.1", uint16_t(agent.Port()), &why)) << why;
    receiver = std::thread([this] { channel->Receive(-1); });
    ASSERT_TRUE(agent.WaitForConnection());
  }
  // Join waits until Receive returns, so the channel is closed first. The checks cover a Connect
  // that failed half way; a thread still joinable when it is destroyed would terminate the
  // process.
  void TearDown() override {
    if (channel) channel->Close();
    if (receiver.joinable()) receiver.join();
  }
  // Waits (bounded) until the condition holds.
  static bool Eventually(const std::function<bool()>& condition) {
    for (auto start = Clock::now(); Since(start) < 10;) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, for a condition that came true during the final sleep.
    return condition();
  }
  // Destroyed in reverse order: the thread object, then the channel that thread used, then the
  // agent at the far end.
  FakeAgent agent;
  std::unique_ptr<CVcc> channel;
  std::thread receiver;
};

TEST_F(CommChannelAgentTest, TheAgentsAnswerReachesTheWaitingQuestion) {
  Connect();
  struct Case {
    const char* name;
    FakeAgent::Answer answer;
    uint32_t parameter1;
  } cases[] = {{"yes", FakeAgent::Answer::kYes, 0}, {"no", FakeAgent::Answer::kNo, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    agent.SetAnswer(c.answer);
    Message question = Ask(), reply;
    // Send writes the id it chose into the question. Here it is the number of a reply slot, 1 to
    // 16, and the answer is matched by it.
    ASSERT_EQ(channel->Send(&question, nullptr, 0, &reply, -1), 0);
    EXPECT_EQ(reply.type, kMessageAnswer);
    EXPECT_EQ(reply.parameter1, c.parameter1);
    EXPECT_EQ(reply.id, question.id);
    EXPECT_GE(question.id, 1);
    EXPECT_LE(question.id, 16);
  }
  std::vector<ReceivedMessage> got = agent.Messages();
  ASSERT_EQ(got.size(), 2u);
  // Ask sets no flag; Send adds this one because a reply was requested.
  EXPECT_EQ(got[0].header.flags, kFlagReplyWanted);
  EXPECT_EQ(got[0].header.type, kMessageAsk);
}

// Measured on the monotonic clock: a waiter that only sleeps still reaches its time-out.
TEST_F(CommChannelAgentTest, SilenceEndsTheWaitAtTheReplyTimeOut) {
  CVcc::Options options;
  options.replyTimeoutMs = 300;
  Connect(options);
  agent.SetAnswer(FakeAgent::Answer::kSilent);
  Message question = Ask(), reply;
  const auto start = Clock::now();
  auto asked = std::async(std::launch::async, [&] { return channel->Send(&question, nullptr, 0, &reply, -1); });
  // The wait runs on another thread so that this one can give up on it. A future from std::async
  // blocks in its destructor until the call returns, so without the Close below FAIL would hang
  // here.
  if (asked.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    channel->Close();  // ends the wait, so that the test can report
    FAIL() << "the question still waits after 10 s";
  }
  EXPECT_EQ(asked.get(), -1);
  EXPECT_EQ(channel->LastError(), kErrorNoReply);
  EXPECT_GE(Since(start), 0.3);
  EXPECT_LT(Since(start), 10.0);  // the 300 ms, far below the default's 30 s (a busy machine adds seconds)
  EXPECT_EQ(reply.type, 0u);
}

// A null reply together with an expected answer type makes Send return at once while the slot
// stays taken. Sixteen such questions fill the slots, so the seventeenth is refused before
// anything goes out.
TEST_F(CommChannelAgentTest, WithEveryReplySlotTakenAQuestionFails) {
  Connect();
  agent.SetAnswer(FakeAgent::Answer::kSilent);
  for (int i = 0; i < 16; ++i) {
    Message question = Ask();
    ASSERT_EQ(channel->Send(&question, nullptr, kMessageAnswer, nullptr, -1), 0) << i;
  }
  Message question = Ask();
  EXPECT_EQ(channel->Send(&question, nullptr, kMessageAnswer, nullptr, -1), -1);
  EXPECT_EQ(channel->LastError(), kErrorNoFreeSlot);
  ASSERT_TRUE(agent.WaitForMessages(16));
  EXPECT_EQ(agent.Messages().size(), 16u) << "the refused question was not sent";

  // An answer frees its slot for the next question.
  ASSERT_TRUE(agent.SendAnswer(agent.Messages()[3].header.id, 0));
  // The answer is handled on the receiving thread, so the slot comes free at some later moment;
  // the question is tried again until one is accepted.
  EXPECT_TRUE(Eventually([&] {
    Message next = Ask();
    return channel->Send(&next, nullptr, kMessageAnswer, nullptr, -1) == 0;
  }));
}

TEST_F(CommChannelAgentTest, APeerThatClosesEndsWaitsAndLaterSends) {
  Connect();
  // Static, so that the handler can count without a capture; set to 0 again because the value
  // outlives one run of the test.
  static std::atomic<int> events{0};
  events = 0;
  channel->SetEventHandler([](uintptr_t, int32_t event) { return event == kEventSendFailed && ++events > 0; }, 0);
  agent.SetAnswer(FakeAgent::Answer::kSilent);
  Message question = Ask(), reply;
  auto asked = std::async(std::launch::async, [&] { return channel->Send(&question, nullptr, 0, &reply, -1); });
  // The question must have reached the agent before the connection closes, otherwise a failing
  // send would be tested instead of a broken wait.
  ASSERT_TRUE(agent.WaitForMessages(1));
  const auto start = Clock::now();
  agent.CloseConnection();
  ASSERT_EQ(asked.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the wait outlived its peer";
  EXPECT_EQ(asked.get(), -1);
  EXPECT_LT(Since(start), 2.0);
  EXPECT_FALSE(channel->IsConnected(-1));

  Message progress = Progress(30000);
  EXPECT_EQ(channel->Send(&progress, nullptr, 0, nullptr, -1), -1);
  EXPECT_EQ(channel->LastError(), kErrorSendFailed);
  // Only the later send raises the event; the question whose wait was broken off had already been
  // sent.
  EXPECT_EQ(events.load(), 1);
}

// A frame cut short by the send time-out is the last thing on the connection: the next message
// never follows it misframed, even once the peer reads again.
TEST_F(CommChannelAgentTest, APeerThatStopsReadingNeverGetsAHalfFrameFollowedByAnother) {
  CVcc::Options options;
  options.sendTimeoutMs = 300;
  // A small receive buffer, set before connecting, lets the connection fill up soon after the
  // agent stops reading.
  agent.SetReceiveBufferBytes(4096);
  Connect(options);
  agent.StopReading();
  Message first = Progress(10000);
  ASSERT_EQ(channel->Send(&first, nullptr, 0, nullptr, -1), 0);

  const std::string text(8 << 20, 't');  // far more than both sockets' buffers hold
  Message big;
  CVcc::InitMessage(&big, nullptr);
  big.type = kMessageText;
  big.parameter5 = uint32_t(text.size());
  big.payloadLength = uint32_t(text.size());
  const auto start = Clock::now();
  EXPECT_EQ(channel->Send(&big, text.data(), 0, nullptr, -1), -1);
  EXPECT_LT(Since(start), 10.0) << "blocked beyond the send time-out of 300 ms";
  EXPECT_FALSE(channel->IsConnected(-1));

  // The peer drains what came; a message sent now would reach it.
  agent.ResumeReading();
  // Two samples 50 ms apart with the same size count as drained. The first use lets the backlog
  // arrive before the next send, the second gives a message sent by mistake time to show up.
  auto settled = [&] {
    size_t before = agent.RawBytes().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return agent.RawBytes().size() == before;
  };
  ASSERT_TRUE(Eventually(settled));
  Message after = Progress(20000);
  EXPECT_EQ(channel->Send(&after, nullptr, 0, nullptr, -1), -1);
  ASSERT_TRUE(Eventually(settled));

  std::string rest;
  std::vector<ReceivedMessage> frames = ParseFrames(agent.RawBytes(), &rest);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].header.parameter1, 10000u);
  // 56 is the length word (4) plus the header (52). A complete text frame would add another length
  // word and the text: 4 + 52 + 4 + 8388608 = 8388668 bytes, so fewer than that proves the cut.
  ASSERT_GE(rest.size(), 56u) << "the text's frame had begun";
  EXPECT_LT(rest.size(), 4 + 52 + 4 + text.size());
  Message cut;
  std::memcpy(&cut, rest.data() + 4, sizeof cut);
  EXPECT_EQ(cut.type, kMessageText);
  // The text starts at 4 + 52 + 4 = 60. A progress message sent after the cut would bring bytes
  // other than 't' into this range.
  EXPECT_EQ(rest.find_first_not_of('t', 60), std::string::npos) << "only the text's bytes follow its header";
  EXPECT_TRUE(agent.WaitForPeerClosed());
}

// The waiter's buffer is gone when the answer comes: the answer is dropped (ASan sees any write).
TEST_F(CommChannelAgentTest, AnAnswerAfterItsWaiterGaveUpIsDropped) {
  CVcc::Options options;
  options.replyTimeoutMs = 200;
  Connect(options);
  agent.SetAnswer(FakeAgent::Answer::kSilent);
  // On the heap, so that a late write through the old pointer hits freed memory, which ASan
  // reports.
  auto reply = std::make_unique<Message>();
  Message question = Ask();
  ASSERT_EQ(channel->Send(&question, nullptr, 0, reply.get(), -1), -1);
  reply.reset();
  ASSERT_TRUE(agent.SendAnswer(question.id, 0));
  EXPECT_TRUE(Eventually([&] { return channel->DroppedAnswers() == 1; }));
}

// One thread reports progress while another asks and the receiving side stores the answers.
TEST_F(CommChannelAgentTest, ProgressAndQuestionsFromTwoThreads) {
  Connect();
  std::atomic<int> yes{0};
  std::thread progress([&] {
    for (uint32_t i = 0; i < 500; ++i) {
      Message m = Progress(i);
      EXPECT_EQ(channel->Send(&m, nullptr, 0, nullptr, -1), 0);
    }
  });
  std::thread questions([&] {
    for (int i = 0; i < 20; ++i) {
      Message question = Ask(), reply;
      // Relies on the agent saying yes when no answer has been set.
      if (channel->Send(&question, nullptr, 0, &reply, -1) == 0 && reply.type == kMessageAnswer && reply.parameter1 == 0)
        ++yes;
    }
  });
  progress.join();
  questions.join();
  EXPECT_EQ(yes.load(), 20);
  // 500 progress messages and 20 questions. They may interleave freely, so the loop below skips
  // the questions and checks the order within the progress messages alone.
  ASSERT_TRUE(agent.WaitForMessages(520));
  uint32_t last = 0;
  for (const ReceivedMessage& m : agent.Messages()) {
    if (m.header.type != kMessageProgress) continue;
    EXPECT_GE(m.header.parameter1, last) << "in the order sent";
    last = m.header.parameter1;
  }
  EXPECT_EQ(last, 499u);
}

}  // namespace
}  // namespace Corvanta::CommChannel
