#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Frontend {
namespace {

// The codes of the sheet's text: an error, or an error of an install that was stopped.
constexpr uint32_t kAgentCodeError = 1;
constexpr uint32_t kAgentCodeStopped = 3;

}  // namespace

void SendErrorSheetToAgent(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                           const char* button2) {
  Installer::EngineService& engine = Installer::GetEngineService();
  std::string text = std::string(heading ? heading : "") + "||";
  for (const Installer::InstallerStatus& status : results)
    if (!status.message.empty()) text += Installer::FormatString("%s\n", status.message.c_str());
  const uint32_t code = engine.IsStopRequested() ? kAgentCodeStopped : kAgentCodeError;
  const bool repair = button2 && std::string(button2) == Installer::FormatLocalizedString("{RepairButton}");
  (void)engine.SendTextToAgent(text.c_str(), code, repair);  // a lost agent has stopped the install
}

}  // namespace Corvanta::Frontend
