// Saving a string or a number value (in memory; SRegFlush writes the files).
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer {

// A name that SRegBuildPaths rejects gives false before the lock is taken and before a value is
// found or created.
bool SRegSaveString(const char* key, const char* valueName, int rootFlags, const char* text) {
  Registry::Paths paths;
  if (!Registry::SRegBuildPaths(key, valueName, rootFlags, &paths)) return false;
  Registry::Tables& tables = Registry::GetTables();
  Lock::ScopedLock hold(tables.mutex);
  // The lookup and the writes below share one hold of the lock, so no other saver comes between
  // them.
  Registry::Value* value = Registry::SRegFindOrCreateValue(tables, paths);
  value->type = Registry::kTypeString;
  // Null text is saved as an empty string. A number saved earlier stays in its own field, so type
  // tells which field is current.
  value->bytes = text ? text : "";
  return true;
}

bool SRegSaveNumber(const char* key, const char* valueName, int rootFlags, int number) {
  Registry::Paths paths;
  if (!Registry::SRegBuildPaths(key, valueName, rootFlags, &paths)) return false;
  Registry::Tables& tables = Registry::GetTables();
  Lock::ScopedLock hold(tables.mutex);
  Registry::Value* value = Registry::SRegFindOrCreateValue(tables, paths);
  value->type = Registry::kTypeNumber;
  value->number = number;
  return true;
}

}  // namespace Corvanta::Installer
