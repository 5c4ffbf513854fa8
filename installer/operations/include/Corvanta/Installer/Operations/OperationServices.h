// What this library supplies to the file list at start-up: the factories of its operation
// classes, the conflict manager as the file list's registration of created files, and engine hooks
// whose reset also resets the conflict manager.
#pragma once
#include "Corvanta/Installer/FileList/FileListServices.h"

namespace Corvanta::Installer {

// The file list's engine hooks, with the conflict manager's reset.
class OperationEngineHooks : public FileListEngineHooks {
 public:
  void ResetConflictManager() override;
};

// Start-up, main thread, before any install attempt; in place of InstallFileListServices, which it
// includes. Calling it again changes nothing.
void InstallOperationServices();

}  // namespace Corvanta::Installer
