// The installer's link to a controlling agent: its progress, the texts it would show and the
// closing question go over a client channel on loopback; a thread of the link's own reads the
// agent's answers.
//
// The engine owns the link (AttachAgentLink) and closes it at its end. Every operation may be
// called from any thread; each answers false at once once the link is no longer connected.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Network/CommChannel.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Installer {

class InstallerStatusLink final : public AgentLink {
 public:
  // Connects to 127.0.0.1:port and starts the receiving thread. Null, with the reason in *why,
  // when the agent cannot be reached.
  static std::unique_ptr<InstallerStatusLink> Connect(uint16_t port, InstallerEngine& engine, std::string* why);
  // The same over a connected stream socket, which the link takes, and a channel of these options.
  static std::unique_ptr<InstallerStatusLink> Adopt(int socket, InstallerEngine& engine,
                                                    const CommChannel::CVcc::Options& options, std::string* why);
  ~InstallerStatusLink() override;

  // "ask" with the flag; true only when the agent answers yes.
  bool Ask(bool flag) override;
  // "text": code, flag, the action's kind, the action's text and the text. True when sent.
  bool SendText(const char* text, uint32_t code, bool flag, const InstallerStatus::Action& action) override;
  // "progress": the value and the second value. A failure on a connection that is gone tells the
  // engine (OnAgentLinkLost), once.
  bool SendProgress(uint32_t value, uint32_t second) override;
  // Ends the receiving thread and deletes the channel; the link answers false from then on.
  void Close() override;
  void MarkDisconnected() override { connected_.store(false, std::memory_order_release); }
  bool IsConnected() const { return connected_.load(std::memory_order_acquire); }

 private:
  InstallerStatusLink(std::unique_ptr<CommChannel::CVcc> channel, InstallerEngine& engine);
  bool StartReceiving(std::string* why);
  static uintptr_t Receive(uintptr_t link);

  Thread::Handle* receiveThread_ = nullptr;
  std::unique_ptr<CommChannel::CVcc> channel_;
  InstallerEngine& engine_;
  std::atomic<bool> connected_{true};
  std::atomic<bool> lossReported_{false};
};

// Start-up: with the option hiddenagentcommport=N (1 to 65535), connects to the agent on
// 127.0.0.1:N and attaches the link to the process's engine as active. A value that is no port,
// or an agent that cannot be reached, leaves the engine without a link and says why on the
// standard error stream: the install goes on as without an agent. True when a link is attached.
bool AttachAgentLinkFromOptions();

}  // namespace Corvanta::Installer
