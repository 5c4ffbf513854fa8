// The installer's link to a controlling agent, against the fake agent on loopback: the messages
// the engine's forwarding sends, the closing question, a lost agent, and the option that connects.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Installer/Engine/StatusLink.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Network/Test/FakeAgent.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "EngineTestSupport.h"

namespace Corvanta::Installer::Test {
namespace {

using CommChannel::CVcc;
using Network::Test::FakeAgent;
using Network::Test::ReceivedMessage;
using Clock = std::chrono::steady_clock;

// A stream socket connected to the agent, for a link with options of the test's own.
int ConnectTo(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return s;
  if (s >= 0) ::close(s);
  return -1;
}

class InstallerStatusLinkTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(agent.Start());
  }
  void TearDown() override {
    InstallerEngine& engine = GetInstallerEngine();
    engine.AttachAgentLink(nullptr, false);  // closes the link before the agent goes
    engine.SetPastPointOfNoReturn(false);
    engine.ClearStopRequest();
    EngineTest::TearDown();
  }
  // A link to the agent, attached to the process's engine as active.
  InstallerStatusLink* Attach(const CVcc::Options& options = {}) {
    std::string why;
    std::unique_ptr<InstallerStatusLink> link =
        InstallerStatusLink::Adopt(ConnectTo(agent.Port()), GetInstallerEngine(), options, &why);
    EXPECT_TRUE(link) << why;
    EXPECT_TRUE(agent.WaitForConnection());
    InstallerStatusLink* raw = link.get();
    GetInstallerEngine().AttachAgentLink(std::move(link), true);
    return raw;
  }
  void LoseTheAgent(bool committing);
  size_t StopControlCalls() {
    bridge.RunPosted();
    return bridge.Calls("ProgressSheetDisableStop").size();
  }
  FakeAgent agent;
};

TEST_F(InstallerStatusLinkTest, TheEnginesProgressAndTextsReachTheAgent) {
  Attach();
  InstallerEngine& engine = GetInstallerEngine();
  engine.ReportProgressToAgent(3, 1000000);
  engine.ReportMessageToAgent("Copying");
  ASSERT_TRUE(engine.SendTextToAgent("Failed||disk full\n", 3, true));
  ASSERT_TRUE(agent.WaitForMessages(3));
  const std::vector<ReceivedMessage> got = agent.Messages();

  EXPECT_EQ(got[0].header.type, CommChannel::kMessageProgress);
  EXPECT_EQ(got[0].header.parameter1, 30000u);
  EXPECT_EQ(got[0].header.parameter2, 1000000u);
  EXPECT_EQ(got[0].header.flags, 0) << "no reply wanted";

  EXPECT_EQ(got[1].header.type, CommChannel::kMessageText);
  EXPECT_EQ(got[1].header.parameter1, 0u);
  EXPECT_EQ(got[1].header.parameter2, 0u);
  EXPECT_EQ(got[1].header.parameter3, uint32_t(InstallerStatus::kActionNone));
  EXPECT_EQ(got[1].header.parameter4, 0u);
  EXPECT_EQ(got[1].header.parameter5, 7u);
  EXPECT_EQ(got[1].payload, std::string("\0Copying\0", 9));

  EXPECT_EQ(got[2].header.parameter1, 3u);
  EXPECT_EQ(got[2].header.parameter2, 1u);
  EXPECT_EQ(got[2].payload, std::string("\0Failed||disk full\n\0", 20));
  EXPECT_EQ(got[2].header.payloadAddress, 0u);
}

TEST_F(InstallerStatusLinkTest, TheClosingQuestionIsTheAgentsAnswer) {
  CVcc::Options options;
  options.replyTimeoutMs = 300;
  InstallerStatusLink* link = Attach(options);
  struct Case {
    const char* name;
    FakeAgent::Answer answer;
    bool yes;
  } cases[] = {{"yes", FakeAgent::Answer::kYes, true}, {"no", FakeAgent::Answer::kNo, false},
               {"silence", FakeAgent::Answer::kSilent, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    agent.SetAnswer(c.answer);
    const auto start = Clock::now();
    EXPECT_EQ(link->Ask(false), c.yes);
    // Bounded by the reply time-out of 300 ms, far below the default's 30 s (a busy machine may add seconds).
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0) << "bounded by the reply time-out";
  }
  ASSERT_TRUE(agent.WaitForMessages(3));
  const ReceivedMessage question = agent.Messages()[0];
  EXPECT_EQ(question.header.type, CommChannel::kMessageAsk);
  EXPECT_EQ(question.header.parameter1, 1u);
  EXPECT_EQ(question.header.parameter2, 0u);
  EXPECT_EQ(question.header.flags, CommChannel::kFlagReplyWanted);
}

// A lost agent stops an install that can still be undone, once; past the point of no return the
// install goes on. Either way the link answers false from then on.
void InstallerStatusLinkTest::LoseTheAgent(bool committing) {
  InstallerEngine& engine = GetInstallerEngine();
  InstallerStatusLink* link = Attach();
  engine.SetPastPointOfNoReturn(committing);
  const size_t stopsBefore = StopControlCalls();
  ASSERT_TRUE(link->SendProgress(10000, 1000000));
  agent.CloseConnection();
  // Once the receiving thread has seen the peer go, sends fail.
  for (auto start = Clock::now(); link->SendProgress(20000, 1000000);)
    ASSERT_LT(Clock::now() - start, std::chrono::seconds(10)) << "the link never noticed its peer gone";
  EXPECT_EQ(link->IsConnected(), committing);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(link->SendProgress(30000, 1000000));
  EXPECT_FALSE(link->SendText("after", 0, false, InstallerStatus::NoAction));
  EXPECT_FALSE(link->Ask(false));
  EXPECT_EQ(engine.IsStopRequested(), !committing);
  EXPECT_EQ(StopControlCalls() - stopsBefore, committing ? 0u : 1u);
}

TEST_F(InstallerStatusLinkTest, ALostAgentStopsTheInstallOnce) { LoseTheAgent(false); }

TEST_F(InstallerStatusLinkTest, ALostAgentPastThePointOfNoReturnLetsTheInstallGoOn) { LoseTheAgent(true); }

TEST_F(InstallerStatusLinkTest, TheOptionConnectsOnlyToAnAgentThatListens) {
  const char* argv[] = {"installer"};
  ASSERT_EQ(InstallerParseCommandLine(1, argv).level, InstallerStatus::kSuccess);
  InstallerEngine& engine = GetInstallerEngine();
  Network::Test::RefusingPort refusing;
  struct Case {
    const char* name;
    std::string value;
    bool attached;
  } cases[] = {{"no option", "", false},
               {"no port", "12ab", false},
               {"beyond the ports", "70000", false},
               {"nobody listens", std::to_string(refusing.Port()), false},
               {"the agent", std::to_string(agent.Port()), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(InstallerSetOption(c.value.c_str(), kOptionHiddenAgentCommPort));
    EXPECT_EQ(AttachAgentLinkFromOptions(), c.attached);
    EXPECT_EQ(engine.IsAgentLinkActive(), c.attached);
  }
  EXPECT_TRUE(agent.WaitForConnection());
  engine.ReportProgressToAgent(50, 1000000);
  ASSERT_TRUE(agent.WaitForMessages(1));
  EXPECT_EQ(agent.Messages()[0].header.parameter1, 500000u);
}

// Progress from the install thread while the receiving thread stores the answers of questions
// asked from another (TSan watches the channel's and the link's state).
TEST_F(InstallerStatusLinkTest, ProgressFromOneThreadWhileAnswersArrive) {
  InstallerStatusLink* link = Attach();
  std::atomic<int> yes{0};
  std::thread progress([&] {
    for (int percent = 1; percent <= 100; ++percent) GetInstallerEngine().ReportProgressToAgent(percent, 1000000);
  });
  std::thread questions([&] {
    for (int i = 0; i < 10; ++i) yes += link->Ask(false) ? 1 : 0;
  });
  progress.join();
  questions.join();
  EXPECT_EQ(yes.load(), 10);
  ASSERT_TRUE(agent.WaitForMessages(110));
  uint32_t last = 0;
  for (const ReceivedMessage& m : agent.Messages()) {
    if (m.header.type != CommChannel::kMessageProgress) continue;
    EXPECT_GT(m.header.parameter1, last);
    last = m.header.parameter1;
  }
  EXPECT_EQ(last, 1000000u);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
