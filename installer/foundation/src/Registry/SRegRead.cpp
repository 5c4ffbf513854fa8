// Reading a string or a number value.
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer {

// Both readers build the paths, lock the table and let SRegFindValue load the file on a first
// miss; a missing value or one of another type gives false.
bool SRegReadString(const char* key, const char* valueName, int rootFlags, char* buffer, size_t size) {
  Registry::Paths paths;
  if (!Registry::SRegBuildPaths(key, valueName, rootFlags, &paths)) return false;
  Registry::Tables& tables = Registry::GetTables();
  Lock::ScopedLock hold(tables.mutex);
  const Registry::Value* value = Registry::SRegFindValue(tables, paths);
  if (!value || value->type != Registry::kTypeString) return false;
  // Copied under the lock, since a flush clears the table. Without a buffer the call only tells
  // whether the string exists.
  if (buffer && size > 0) String::CopyBounded(buffer, value->bytes.c_str(), size);
  return true;
}

bool SRegReadNumber(const char* key, const char* valueName, int rootFlags, int* number) {
  Registry::Paths paths;
  if (!Registry::SRegBuildPaths(key, valueName, rootFlags, &paths)) return false;
  Registry::Tables& tables = Registry::GetTables();
  Lock::ScopedLock hold(tables.mutex);
  const Registry::Value* value = Registry::SRegFindValue(tables, paths);
  // A removed value stays in the table as kTypeEmpty and so fails here.
  if (!value || value->type != Registry::kTypeNumber) return false;
  if (number) *number = value->number;
  return true;
}

}  // namespace Corvanta::Installer
