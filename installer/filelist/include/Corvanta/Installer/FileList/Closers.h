// The operations of the scope end tags (</archive>, </disc>, </base>, </repack_into>, </source>,
// </target>): each undoes in the installer state what its scope's opening operation set up, in
// exactly the phases in which that operation sets it up, so every phase sees balanced scopes.
//
// None has fields, weight or disk space; each keeps the default flags, so while the list executes
// it runs only after every queued job has finished: no archive is closed and no repack target is
// released while a job may still use it. They run on the thread that runs the phases. Create
// reads no attributes (end tags carry none) and always makes the operation.
#pragma once
#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

// </archive>: executing pops the newest archive entry over all channels and closes its archive; a
// placeholder entry is removed without closing anything.
class CloseArchive : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  InstallerStatus Execute() override;
};

// </disc>: executing empties the source path the disc set.
class CloseCD : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  InstallerStatus Execute() override;
};

// </base>: executing empties the base path.
class CloseBasePath : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  InstallerStatus Execute() override;
};

// </repack_into>: every phase but validating releases the current repack target and returns the
// release's result. The pending write-cache backup name is emptied only once the release has
// succeeded: after a failed one the rollback still needs it.
class CloseRepackTarget : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  // Also sets the weight and the disk space to 0.
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  InstallerStatus ConflictCheck() override;
  InstallerStatus Preflight() override;
  InstallerStatus Execute() override;
  InstallerStatus Postflight() override;

 private:
  InstallerStatus Release();
};

// </source> and </target>: every phase but calculating empties the scope's path.
class CloseSourceOrTargetPath : public FileOperation {
 public:
  InstallerStatus Validate() override;
  InstallerStatus ConflictCheck() override;
  InstallerStatus Preflight() override;
  InstallerStatus Execute() override;
  InstallerStatus Postflight() override;
  // Empties the path; cannot fail.
  virtual InstallerStatus ClearScopePath() = 0;
};

class CloseSourcePath : public CloseSourceOrTargetPath {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus ClearScopePath() override;
};

class CloseTargetPath : public CloseSourceOrTargetPath {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus ClearScopePath() override;
};

}  // namespace Corvanta::Installer
