// The agent link that the option hiddenagentcommport asks for.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Corvanta/Installer/Engine/StatusLink.h"
#include "Corvanta/Installer/Foundation/Options.h"

namespace Corvanta::Installer {

bool AttachAgentLinkFromOptions() {
  const std::string option = InstallerGetOption(kOptionHiddenAgentCommPort);
  if (option.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
  // reject a good port.
  errno = 0;
  char* end = nullptr;
  const long port = std::strtol(option.c_str(), &end, 10);
  // The whole text must be a number from 0 to 65535: "8080x" stops at the x, "70000" is out of
  // range, and text without digits leaves end at its start.
  if (end == option.c_str() || *end != '\0' || errno == ERANGE || port < 0 || port > 65535) {
    std::fprintf(stderr, "corvanta-installer: hiddenagentcommport=%s is no port; going on without an agent.\n",
                 option.c_str());
    return false;
  }
  // Unlike a malformed value, 0 is accepted and gives no message.
  if (port == 0) return false;  // no agent asked for
  InstallerEngine& engine = GetInstallerEngine();
  std::string why;
  std::unique_ptr<InstallerStatusLink> link = InstallerStatusLink::Connect(uint16_t(port), engine, &why);
  if (!link) {
    std::fprintf(stderr, "corvanta-installer: the agent on 127.0.0.1:%ld cannot be reached (%s); going on without it.\n",
                 port, why.c_str());
    return false;
  }
  // The link is handed over to the engine, to which it holds a reference itself.
  engine.AttachAgentLink(std::move(link), true);
  return true;
}

}  // namespace Corvanta::Installer
