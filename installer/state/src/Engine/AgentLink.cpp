#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer {

void InstallerEngine::AttachAgentLink(std::unique_ptr<AgentLink> link, bool active) {
  agentLink_ = std::move(link);
  agentLinkActive_.store(active && agentLink_, std::memory_order_release);
}

void InstallerEngine::ReportProgressToAgent(int32_t percent, int32_t total) {
  if (!IsAgentLinkActive()) return;
  agentLink_->SendProgress(int32_t(double(percent) * 10000.0), total);
}

void InstallerEngine::ReportMessageToAgent(const char* text) {
  if (!IsAgentLinkActive()) return;
  agentLink_->SendText(text ? text : "");
}

void InstallerEngine::OnAgentLinkLost() {
  if (IsPastPointOfNoReturn()) return;
  agentLinkActive_.store(false, std::memory_order_release);
  Stop();
}

}  // namespace Corvanta::Installer
