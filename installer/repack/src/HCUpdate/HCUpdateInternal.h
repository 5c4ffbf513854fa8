// The message parts every patch failure shares.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer::HCUpdate {

// ERROR 108: "{ErrorApplyingPatch<entry>} " followed directly by the detail.
inline InstallerStatus PatchError(const char* entryName, const std::string& detail) {
  std::string message = FormatLocalizedString("{ErrorApplyingPatch%s} ", entryName ? entryName : "") + detail;
  return InstallerStatus::MakeErrorWithAction(message, {InstallerStatus::kActionOpen, {}});
}

}  // namespace Corvanta::Installer::HCUpdate
