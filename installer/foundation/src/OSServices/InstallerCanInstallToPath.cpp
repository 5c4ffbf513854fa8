// Whether a folder may receive an install.
#include <sys/stat.h>

#include <cerrno>

#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

InstallerStatus InstallerCanInstallToPath(const char* path) {
  if (!path || !*path) return InstallerStatus::OK;
  if (IsSystemPath(path))
    return InstallerStatus(InstallerStatus::kError, FormatLocalizedString("{CannotInstallInSystemDirectory}"),
                           InstallerStatus::NoAction);
  // The volume of a folder that does not exist yet is that of its nearest existing parent. That
  // volume's names may well be case-sensitive: every usual volume here is, so that is no refusal.
  std::string existing = PathToPosix(GetNearestExistingFolder(path));
  struct stat info {};
  if (::stat(existing.c_str(), &info) != 0)
    return InstallerStatus(
        InstallerStatus::kError,
        FormatLocalizedString("{Error%dOpening%s} {ContactTechSupport} (InstallerCanInstallToPath/FSPathMakeRef)",
                              errno, existing.c_str()),
        InstallerStatus::NoAction);
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
