#include "Archive/Archive.h"
#include "Files/Files.h"
#include "Tables/TableOwner.h"

namespace Corvanta::Varko {

void StoreFileEntry(Archive* archive, uint32_t blockIndex, const FileEntry& entry) {
  if (!archive) return;
  archive = TableOwner(archive);
  Lock::ScopedLock lock(archive->lock);
  if (blockIndex < archive->blockTable.size()) archive->blockTable[blockIndex] = entry;
}

}  // namespace Corvanta::Varko
