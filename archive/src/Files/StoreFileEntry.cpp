#include "Archive/Archive.h"
#include "Files/Files.h"
#include "Tables/TableOwner.h"

namespace Corvanta::Varko {

void StoreFileEntry(Archive* archive, uint32_t blockIndex, const FileEntry& entry) {
  if (!archive) return;
  archive = TableOwner(archive);
  Lock::ScopedLock lock(archive->lock);
  if (blockIndex >= archive->blockTable.size()) return;
  archive->blockTable[blockIndex] = entry;
  // The content index is built from the entries as they are; it is made again on its next use.
  archive->md5Index.clear();
  archive->tableFlags &= ~kTablesMd5IndexBuilt;
}

}  // namespace Corvanta::Varko
