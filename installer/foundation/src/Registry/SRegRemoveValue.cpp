// Removing a value: its entry stays, empty, so that SRegFlush leaves it out of its file.
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer {

bool SRegRemoveValue(const char* key, const char* valueName, int rootFlags) {
  Registry::Paths paths;
  // A key that cannot be stored has no value to remove.
  if (!Registry::SRegBuildPaths(key, valueName, rootFlags, &paths)) return true;
  Registry::Tables& tables = Registry::GetTables();
  Lock::ScopedLock hold(tables.mutex);
  // The file is read first, so that a value only it holds goes from it too.
  if (Registry::Value* value = Registry::SRegFindValue(tables, paths)) *value = Registry::Value();
  return true;
}

}  // namespace Corvanta::Installer
