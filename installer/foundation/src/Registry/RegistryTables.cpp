// The process-wide value table and the record of the preference files read.
#include "Corvanta/Installer/Foundation/Test/RegistryTesting.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer::Registry {

// Holds the one table that lookups, removals and the flush share, built on first use; callers lock
// its mutex before touching the members.
Tables& GetTables() {
  static Tables tables;
  return tables;
}

void Testing::DiscardTables() {
  Tables& tables = GetTables();
  Lock::ScopedLock hold(tables.mutex);
  // Values and file records go together: a file still marked as loaded would not be read again.
  tables.values.clear();
  tables.loadedFiles.clear();
  tables.unreadableFiles.clear();
  tables.untrustedFiles.clear();
}

Testing::ValueCopy Testing::PeekValue(const std::string& tableKey) {
  Tables& tables = GetTables();
  Lock::ScopedLock hold(tables.mutex);
  ValueCopy copy;
  // Looks only at the table and loads no file; an absent key gives a default ValueCopy.
  auto found = tables.values.find(tableKey);
  if (found != tables.values.end()) {
    copy.type = found->second.type;
    copy.number = found->second.number;
    copy.bytes = found->second.bytes;
  }
  return copy;
}

}  // namespace Corvanta::Installer::Registry
