// The objects that a recovered commit of an earlier, unfinished run of the install placed.
#include "ConflictManager/ConflictManagerInternal.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;

void ConflictManager::AdoptObjects(const std::vector<std::string>& paths) {
  Lock::ScopedLock lock(mutex_);
  for (const std::string& path : paths) adopted_.insert(NormalizePath(path.c_str()));
}

bool ConflictManager::IsAdopted(const std::string& key) {
  Lock::ScopedLock lock(mutex_);
  return adopted_.count(NormalizePath(key.c_str())) != 0;
}

}  // namespace Corvanta::Installer
