#include "Corvanta/Installer/FileList/Closers.h"

namespace Corvanta::Installer {

// The scope paths are set in every phase but the calculation of disk space and durations.
InstallerStatus CloseSourceOrTargetPath::Validate() { return ClearScopePath(); }
InstallerStatus CloseSourceOrTargetPath::ConflictCheck() { return ClearScopePath(); }
InstallerStatus CloseSourceOrTargetPath::Preflight() { return ClearScopePath(); }
InstallerStatus CloseSourceOrTargetPath::Execute() { return ClearScopePath(); }
InstallerStatus CloseSourceOrTargetPath::Postflight() { return ClearScopePath(); }

}  // namespace Corvanta::Installer
