// What the two uninstall data operations share.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// The file's full path: the current target path followed by the relative path, kept inside the
// target folder. operation names the caller in the message of a refused path.
[[nodiscard]] InstallerStatus UninstallDataPath(const std::string& path, const char* operation, std::string* fullPath);

// The element of a registry-emulation line in the queue of uninstall lines.
constexpr const char kRemoveRegistryKey[] = "remove_registry_key";

}  // namespace Corvanta::Installer
