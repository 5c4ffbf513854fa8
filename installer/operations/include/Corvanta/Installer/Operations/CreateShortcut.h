// CreateShortcut: the element "create_shortcut", a shortcut (here a symbolic link) to a file or
// folder of the install, the install folder or the uninstall folder.
//
// The shortcut takes part in the install as a file: "checking for conflicts" registers it (after
// checking that its source will be there), the conflict manager pre-creates and commits it as an
// empty file, and "postflighting" writes the link over that file. A shortcut that cannot be
// written is a WARNING and never stops the install. Both paths are rebuilt in each phase from the
// scope paths of that phase and are kept inside their scope folder.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Installer/Operations/UninstallInfo.h"

namespace Corvanta::Installer {

class CreateShortcut : public FileOperation {
 public:
  // Where the source's path is taken from.
  enum Origin : int32_t {
    kSource = 0,     // the current source path
    kUser = 1,       // the install folder
    kUninstall = 2,  // the uninstall folder
  };

  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  InstallerStatus Validate() override;
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  InstallerStatus ConflictCheck() override;
  InstallerStatus Execute() override;
  InstallerStatus Postflight() override;

  InstallerStatus SetOrigin(const char* value);
  InstallerStatus SetPath(const char* value);
  InstallerStatus SetShortcutName(const char* value);
  InstallerStatus SetTooltip(const char* value);
  InstallerStatus SetIsDesktopShortcut(const char* value);
  InstallerStatus SetConflict(const char* value);
  InstallerStatus SetUninstall(const char* value);
  InstallerStatus SetOptional(const char* value);

  int32_t GetOrigin() const { return origin_; }
  const UninstallInfo& GetUninstall() const { return uninstall_; }

 private:
  // The source and the shortcut path from the scope paths of the running phase; an ERROR when
  // either leaves its scope folder.
  InstallerStatus BuildPaths(const char* operation, std::string* source, std::string* shortcut) const;

  std::string path_;          // the source, relative to the origin's folder
  std::string shortcutName_;  // the shortcut, relative to the current target path
  std::string tooltip_;       // not shown on this system
  bool isDesktopShortcut_ = false;  // read by no phase
  bool optional_ = false;
  int32_t origin_ = kSource;
  UninstallInfo uninstall_;
  ConflictResolution conflict_;  // warn
};

}  // namespace Corvanta::Installer
