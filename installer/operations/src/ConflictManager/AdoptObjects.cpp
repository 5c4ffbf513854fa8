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
  return IsAdoptedKey(NormalizePath(key.c_str()));
}

bool ConflictManager::IsAdoptedKey(const std::string& key) const {
  if (adopted_.empty()) return false;
  if (adopted_.count(key)) return true;
  // A folder that the commit placed new carried what the run had made in it: that is the run's too.
  for (size_t separator = key.find('\\'); separator != std::string::npos; separator = key.find('\\', separator + 1))
    if (separator > 0 && adopted_.count(key.substr(0, separator))) return true;
  return false;
}

}  // namespace Corvanta::Installer
