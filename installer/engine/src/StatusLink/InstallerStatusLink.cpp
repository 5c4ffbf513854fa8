// The agent link: the installer's three messages over the channel, and the channel's life.
#include "Corvanta/Installer/Engine/StatusLink.h"

#include <cstring>
#include <vector>

#include "Corvanta/Net.h"

namespace Corvanta::Installer {
namespace {
using CommChannel::CVcc;
using CommChannel::Message;

constexpr const char kAgentHost[] = "127.0.0.1";

Message NewMessage(uint32_t type) {
  Message m;
  CVcc::InitMessage(&m, nullptr);
  m.type = type;
  return m;
}
}  // namespace

// Only a reference to the engine is kept, so the engine must outlive the link.
InstallerStatusLink::InstallerStatusLink(std::unique_ptr<CVcc> channel, InstallerEngine& engine)
    : channel_(std::move(channel)), engine_(engine) {}

InstallerStatusLink::~InstallerStatusLink() { Close(); }

// The channel is connected before the link exists, and the thread starts last because it reads
// through channel_. When the thread cannot start, the link is destroyed on return and its
// destructor closes the channel.
std::unique_ptr<InstallerStatusLink> InstallerStatusLink::Connect(uint16_t port, InstallerEngine& engine,
                                                                  std::string* why) {
  auto channel = std::make_unique<CVcc>(CVcc::kClient);
  if (!channel->Connect(kAgentHost, port, why)) return nullptr;
  std::unique_ptr<InstallerStatusLink> link(new InstallerStatusLink(std::move(channel), engine));
  if (!link->StartReceiving(why)) return nullptr;
  return link;
}

// The same as Connect for a socket that already exists, with the channel's options chosen by the
// caller.
std::unique_ptr<InstallerStatusLink> InstallerStatusLink::Adopt(int socket, InstallerEngine& engine,
                                                                const CVcc::Options& options, std::string* why) {
  auto channel = std::make_unique<CVcc>(CVcc::kClient, options);
  channel->Adopt(socket);
  std::unique_ptr<InstallerStatusLink> link(new InstallerStatusLink(std::move(channel), engine));
  if (!link->StartReceiving(why)) return nullptr;
  return link;
}

// Runs on the receiving thread with a plain pointer to the link. That pointer stays valid because
// Close joins the thread before the channel is freed.
uintptr_t InstallerStatusLink::Receive(uintptr_t link) {
  reinterpret_cast<InstallerStatusLink*>(link)->channel_->Receive(-1);
  return 0;
}

bool InstallerStatusLink::StartReceiving(std::string* why) {
  if (Thread::Create(Receive, reinterpret_cast<uintptr_t>(this), &receiveThread_, "Agent link", 0, 0)) return true;
  if (why) *why = "cannot start the thread that reads the agent's answers";
  return false;
}

// The order matters. Marking the link disconnected first makes new sends give up early, closing
// the channel lets the thread leave its read, and only after the join may the channel be freed,
// since the thread still uses it. A second call, such as the destructor's after an explicit Close,
// finds the thread and channel gone and skips them. It must not run on the receiving thread, which
// would then join itself.
void InstallerStatusLink::Close() {
  MarkDisconnected();
  if (channel_) channel_->Close();  // ends the receiving thread's read
  if (receiveThread_) {
    (void)Thread::Join(receiveThread_);
    (void)Thread::Release(receiveThread_);  // always true
    receiveThread_ = nullptr;
  }
  channel_.reset();
  (void)Net::Shutdown();  // nothing to release
}

// True only when the agent sends back an answer whose first parameter is 0; a lost link, a failed
// send or another type of reply all give false.
bool InstallerStatusLink::Ask(bool flag) {
  if (!IsConnected()) return false;
  Message question = NewMessage(CommChannel::kMessageAsk);
  question.parameter1 = 1;
  question.parameter2 = flag ? 1 : 0;
  Message reply;
  return channel_->Send(&question, nullptr, 0, &reply, -1) == 0 && reply.type == CommChannel::kMessageAnswer &&
         reply.parameter1 == 0;
}

bool InstallerStatusLink::SendText(const char* text, uint32_t code, bool flag, const InstallerStatus::Action& action) {
  if (!IsConnected()) return false;
  if (!text) text = "";
  const char* actionText = action.text.c_str() ? action.text.c_str() : "";
  const size_t actionLength = std::strlen(actionText), textLength = std::strlen(text);
  // The action's text, a zero byte, the text, a zero byte.
  std::vector<char> payload(actionLength + textLength + 2, '\0');
  // The two zero bytes come from the vector's initial fill, and the copies leave them alone. With
  // the action text "ab" and the text "hi!" the payload is 7 bytes, and the lengths sent are 2 and
  // 3, without the zeros.
  std::memcpy(payload.data(), actionText, actionLength);
  std::memcpy(payload.data() + actionLength + 1, text, textLength);
  Message m = NewMessage(CommChannel::kMessageText);
  m.parameter1 = code;
  m.parameter2 = flag ? 1 : 0;
  m.parameter3 = uint32_t(action.kind);
  m.parameter4 = uint32_t(actionLength);
  m.parameter5 = uint32_t(textLength);
  m.payloadLength = uint32_t(payload.size());
  return channel_->Send(&m, payload.data(), 0, nullptr, -1) == 0;
}

bool InstallerStatusLink::SendProgress(uint32_t value, uint32_t second) {
  if (!IsConnected()) return false;
  Message m = NewMessage(CommChannel::kMessageProgress);
  m.parameter1 = value;
  m.parameter2 = second;
  if (channel_->Send(&m, nullptr, 0, nullptr, -1) == 0) return true;
  // A failed send counts as a loss only when the channel is really down. The exchange lets just
  // the first caller to notice it tell the engine, however many progress messages fail afterwards.
  if (!channel_->IsConnected(-1) && !lossReported_.exchange(true)) engine_.OnAgentLinkLost();
  return false;
}

}  // namespace Corvanta::Installer
