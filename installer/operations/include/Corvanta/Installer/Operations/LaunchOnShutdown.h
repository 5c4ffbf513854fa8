// The operation of "launch_on_shutdown": once the install has been committed, "postflighting" hands
// the program (the target path followed directly by the element's path) to the installer state,
// which starts it when the installer quits. The option `skippostlaunch` with a value switches the
// hand-over off. The operation touches neither the disk nor the conflict manager; its conflict
// check only refuses, before anything is changed, a path that leads out of the target folder.
//
// Made by the file-list parser through Create; Validate decides the option once per load.
#pragma once
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

class LaunchOnShutdown : public FileOperation {
 public:
  // Attribute: path.
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  InstallerStatus Validate() override;
  InstallerStatus ConflictCheck() override;
  InstallerStatus Execute() override;
  // Hands the program over; it is not looked for (a missing one fails at shutdown).
  InstallerStatus Postflight() override;

 private:
  InstallerStatus SetPath(const char* value);

  std::string path_;
  bool skipLaunch_ = false;
};

}  // namespace Corvanta::Installer
