#include <string>

#include "Archive/Archive.h"
#include "Tables/TableOwner.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {

void BuildMD5Index(Archive* archive) {
  archive = TableOwner(archive);
  (void)InitializeTables(archive);  // a failed load leaves no block to index
  // Lookups by content on a read-only archive run without the archive lock; the lock makes the
  // one-time build safe against two first callers.
  Lock::ScopedLock lock(archive->lock);
  if (archive->tableFlags & kTablesMd5IndexBuilt) return;
  const uint32_t count = BlockCount(archive);
  FileEntry entry;
  for (uint32_t i = 0; i < count; ++i) {
    if (GetFileEntry(&entry, archive, i) && (entry.flags & kFileExists))
      archive->md5Index.emplace(std::string(reinterpret_cast<const char*>(entry.md5), 16), i);
  }
  archive->tableFlags |= kTablesMd5IndexBuilt;
}

}  // namespace Corvanta::Varko
