// corvanta-test-agent: a controlling agent for the demo and the program's tests. It listens on
// 127.0.0.1, prints "port N" on its first line, accepts one installer and logs every message it
// sends, one line each, until SIGTERM or SIGINT:
//   progress <value> <second>
//   text <code> <flag> <action kind> "<action text>" "<text>"
//   ask <flag> answered yes|no|nothing
//
//   --port=N                 the port (default 0: any free one)
//   --log=FILE               where the lines go (default: the standard output)
//   --answer=yes|no|silent   the answer to a question (default yes)
//   --answer-after=MS        answers each question only after MS milliseconds
//   --die-at-progress=N      kills itself (SIGKILL) once it has read N progress messages
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Corvanta/Network/Test/FakeAgent.h"

namespace {
using Corvanta::Network::Test::FakeAgent;
using Corvanta::Network::Test::ReceivedMessage;
namespace Channel = Corvanta::CommChannel;

std::atomic<bool> stopRequested{false};
void OnStop(int) { stopRequested.store(true); }

bool Value(const char* arg, const char* name, std::string* out) {
  size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  *out = arg + n + 1;
  return true;
}

int Usage(const char* why) {
  std::fprintf(stderr, "corvanta-test-agent: %s\n", why);
  return 2;
}

// The text message's payload: the action's text, a zero byte, the text, a zero byte.
void SplitText(const ReceivedMessage& m, std::string* action, std::string* text) {
  const std::string& p = m.payload;
  size_t actionLength = std::min<size_t>(m.header.parameter4, p.size());
  *action = p.substr(0, actionLength);
  size_t start = std::min(p.size(), actionLength + 1);
  *text = p.substr(start, std::min<size_t>(m.header.parameter5, p.size() - start));
}
}  // namespace

int main(int argc, char** argv) {
  std::string log, answerText = "yes", value;
  long port = 0, dieAt = 0, answerAfterMs = 0;
  for (int i = 1; i < argc; ++i) {
    if (Value(argv[i], "--port", &value)) {
      port = std::strtol(value.c_str(), nullptr, 10);
    } else if (Value(argv[i], "--log", &value)) {
      log = value;
    } else if (Value(argv[i], "--answer", &value)) {
      answerText = value;
    } else if (Value(argv[i], "--answer-after", &value)) {
      answerAfterMs = std::strtol(value.c_str(), nullptr, 10);
    } else if (Value(argv[i], "--die-at-progress", &value)) {
      dieAt = std::strtol(value.c_str(), nullptr, 10);
    } else {
      return Usage((std::string("unknown option: ") + argv[i]).c_str());
    }
  }
  FakeAgent::Answer answer;
  if (answerText == "yes")
    answer = FakeAgent::Answer::kYes;
  else if (answerText == "no")
    answer = FakeAgent::Answer::kNo;
  else if (answerText == "silent")
    answer = FakeAgent::Answer::kSilent;
  else
    return Usage("--answer wants yes, no or silent");
  if (port < 0 || port > 65535) return Usage("--port wants 0 to 65535");
  if (answerAfterMs < 0) return Usage("--answer-after wants milliseconds");

  FILE* out = log.empty() ? stdout : std::fopen(log.c_str(), "a");
  if (!out) return Usage(("cannot open " + log).c_str());
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);

  FakeAgent agent;
  // A late answer is sent from the loop below.
  agent.SetAnswer(answerAfterMs > 0 ? FakeAgent::Answer::kSilent : answer);
  if (!agent.Start(uint16_t(port))) {
    std::fprintf(stderr, "corvanta-test-agent: cannot listen on 127.0.0.1:%ld\n", port);
    return 1;
  }
  std::printf("port %d\n", agent.Port());
  std::fflush(stdout);

  size_t logged = 0;
  long progress = 0;
  while (!stopRequested.load()) {
    (void)agent.WaitForMessages(logged + 1, 50);
    std::vector<ReceivedMessage> messages = agent.Messages();
    for (; logged < messages.size(); ++logged) {
      const ReceivedMessage& m = messages[logged];
      const Channel::Message& h = m.header;
      if (h.type == Channel::kMessageProgress) {
        std::fprintf(out, "progress %u %u\n", h.parameter1, h.parameter2);
        if (dieAt > 0 && ++progress >= dieAt) {
          std::fflush(out);
          raise(SIGKILL);
        }
      } else if (h.type == Channel::kMessageText) {
        std::string action, text;
        SplitText(m, &action, &text);
        std::fprintf(out, "text %u %u %u \"%s\" \"%s\"\n", h.parameter1, h.parameter2, h.parameter3, action.c_str(),
                     text.c_str());
      } else if (h.type == Channel::kMessageAsk) {
        if (answerAfterMs > 0 && answer != FakeAgent::Answer::kSilent) {
          usleep(useconds_t(answerAfterMs) * 1000);
          (void)agent.SendAnswer(h.id, answer == FakeAgent::Answer::kYes ? 0 : 1);  // a gone installer hears nothing
        }
        std::fprintf(out, "ask %u answered %s\n", h.parameter2,
                     answer == FakeAgent::Answer::kYes ? "yes" : answer == FakeAgent::Answer::kNo ? "no" : "nothing");
      } else {
        std::fprintf(out, "message 0x%x\n", h.type);
      }
      std::fflush(out);
    }
  }
  if (out != stdout) std::fclose(out);
  return 0;
}
