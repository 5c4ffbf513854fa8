/*
 * Supplies the install-failed message and the log that refused job graphs are noted in. The log's
 * path is built once, by whichever thread asks first, and kept for the life of the process; an
 * empty path means no log.
 */
#include <mutex>

#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Log.h"
#include "Corvanta/System.h"

namespace Corvanta::Installer {

std::string MakeInstallFailedStatus() { return FormatLocalizedString("{InstallFailed} {ContactTechSupport}"); }

const char* GetInstallerErrorsLogPath() {
  static char path[1025];
  static std::once_flag made;
  std::call_once(made, [] {
    char folder[1025] = {};
    if (!System::GetFolderPath(folder, sizeof folder)) folder[0] = 0;
    char withCorvanta[1025] = {};
    char withFolder[1025] = {};
    if (!SFileMakeFullPath(withCorvanta, sizeof withCorvanta, folder, "Corvanta") ||
        !SFileMakeFullPath(withFolder, sizeof withFolder, withCorvanta, "InstallerErrors") ||
        !SFileMakeFullPath(path, sizeof path, withFolder, "InstallerErrors.log")) {
      // A failed step may leave part of a path behind, so it is cleared: LogJobGraphFailure then
      // writes nothing. The once_flag is spent by then, so the path is not tried again.
      path[0] = 0;
    }
  });
  return path;
}

void LogJobGraphFailure(const char* text) {
  const char* path = GetInstallerErrorsLogPath();
  if (path[0]) Log::Printf(0, path, "%s", text);
}

}  // namespace Corvanta::Installer
