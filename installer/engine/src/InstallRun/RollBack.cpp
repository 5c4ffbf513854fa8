/*
 * Undoes the run's objects again after the pass in InstallThread, and shows a box only if this
 * pass leaves messages.
 */
#include <vector>

#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "InstallRun/InstallRunInternal.h"

namespace Corvanta::Installer {

void RollBack() {
  std::vector<InstallerStatus> messages;
  ConflictManager::Get().UncreateAllObjects(messages);
  if (!messages.empty()) (void)Internal::ShowWithOK(messages, "{InstallFailed}");
}

}  // namespace Corvanta::Installer
