// Giving a folder's owner the permissions an install folder needs.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "Corvanta/Error.h"
#include "Corvanta/Installer/Foundation/Volumes.h"

namespace Corvanta::Installer {

bool MakeFolderAccessible(const char* folder) {
  struct stat info {};
  if (!folder || ::stat(folder, &info) != 0) return false;
  mode_t mode = info.st_mode & 07777;
  if ((mode & S_IRWXU) == S_IRWXU) return true;
  // The owner's bits only: an install folder is never opened to everyone.
  if (::chmod(folder, mode | S_IRWXU) != 0)
    return Error::FailErrno(errno, Error::kCategoryFile, "MakeFolderAccessible - cannot change the mode of %s: %s",
                            folder, std::strerror(errno));
  return true;
}

}  // namespace Corvanta::Installer
