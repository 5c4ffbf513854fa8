// Shared by the archive wrappers.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer::VRK {

// An ERROR with the action kind and no action text.
inline InstallerStatus Error(int32_t actionKind, std::string message) {
  return InstallerStatus::MakeErrorWithAction(std::move(message), {actionKind, {}});
}

}  // namespace Corvanta::Installer::VRK
