/*
 * Forwards progress, text and Ask calls to the attached link; without an active link they do
 * nothing or return false. A lost link stops the engine.
 */
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer {

void InstallerEngine::AttachAgentLink(std::unique_ptr<AgentLink> link, bool active) {
  agentLink_ = std::move(link);
  // Stored after the link with release order, so a thread that acquires true also sees the link.
  agentLinkActive_.store(active && agentLink_, std::memory_order_release);
}

void InstallerEngine::ReportProgressToAgent(int32_t percent, int32_t total) {
  // A percent of 50 is sent as 500000.
  if (!IsAgentLinkActive()) return;
  (void)agentLink_->SendProgress(uint32_t(int64_t(double(percent) * 10000.0)), uint32_t(total));  // a loss stops
}

void InstallerEngine::ReportMessageToAgent(const char* text) {
  if (!IsAgentLinkActive()) return;
  (void)agentLink_->SendText(text ? text : "", 0, false, InstallerStatus::NoAction);  // nothing waits on it
}

bool InstallerEngine::SendTextToAgent(const char* text, uint32_t code, bool flag) {
  return IsAgentLinkActive() && agentLink_->SendText(text ? text : "", code, flag, InstallerStatus::NoAction);
}

bool InstallerEngine::AskAgent(bool flag) { return IsAgentLinkActive() && agentLink_->Ask(flag); }

void InstallerEngine::OnAgentLinkLost() {
  // Past this point a lost link neither is marked nor stops anything.
  if (IsPastPointOfNoReturn()) return;
  if (agentLink_) agentLink_->MarkDisconnected();
  Stop();
}

}  // namespace Corvanta::Installer
