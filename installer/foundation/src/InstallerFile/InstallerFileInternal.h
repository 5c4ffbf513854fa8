// Shared by the InstallerFile and LineWriter operations.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer::FileStatus {

// An ERROR with the action kind and no action text.
inline InstallerStatus Error(int32_t actionKind, std::string message) {
  return InstallerStatus::MakeErrorWithAction(std::move(message), {actionKind, {}});
}

}  // namespace Corvanta::Installer::FileStatus
