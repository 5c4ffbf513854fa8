// What the file list supplies to the libraries below it, which cannot see its conditions: the
// engine's reset discards the one-time conditions, and the install progress display sets its
// one-time condition in TheConditions.
#pragma once
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer {

// The engine hooks of the file list: the end of an install attempt empties the one-time set of
// TheConditions and leaves the persistent set. The conflict manager has no state yet: its reset
// keeps the default.
class FileListEngineHooks : public EngineHooks {
 public:
  void ClearOneTimeConditions() override;
};

// Start-up, main thread, before any install attempt: installs the file list's engine hooks and the
// progress display's condition setter. Calling it again changes nothing.
void InstallFileListServices();

}  // namespace Corvanta::Installer
