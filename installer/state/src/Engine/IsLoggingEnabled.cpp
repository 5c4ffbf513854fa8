/*
 * Takes the logging setting from the registry and caches it; a cached -1 means it must still be
 * read, and a failed read counts as 0.
 */
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer {

int32_t InstallerEngine::IsLoggingEnabled() {
  int32_t cached = loggingEnabled_.load(std::memory_order_acquire);
  if (cached != -1) return cached;
  int number = 0;
  if (!SRegReadNumber("Corvanta Downloader", "Logging", kRegistryRootCurrentUser, &number)) number = 0;
  loggingEnabled_.store(number, std::memory_order_release);
  return number;
}

}  // namespace Corvanta::Installer
