// Whether this process may read, write or search a path.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Volumes.h"

namespace Corvanta::Installer {

bool CheckPathAccess(const char* path, int flags) {
  if (!path) return false;
  // The effective identity decides what this process may do.
  if ((flags & kAccessReadable) && faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) != 0) return false;
  if ((flags & kAccessWritable) && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
    std::string probe = std::string(path) + ".temp_827236_";
    // The probe name must fit where the system keeps it; a cut name would probe another place.
    if (probe.size() > 1023 || !File::CreateDirectoryEx(probe.c_str(), false, true)) return false;
    (void)File::RemoveDirectory(probe.c_str());  // a probe that cannot be removed again stays behind
  }
  if ((flags & kAccessExecutable) && faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) != 0) return false;
  return true;
}

}  // namespace Corvanta::Installer
