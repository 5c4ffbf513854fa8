#include "Archive/Archive.h"
#include "Space/Space.h"

namespace Corvanta::Varko {

void InitArchiveLayout(Archive* archive, uint32_t headerSize) {
  Lock::ScopedLock lock(archive->spaceMutex);
  if (archive->usedEnd != ~uint64_t(0)) return;
  archive->reserved = 0;
  // The header offset counts here too, although positions start at the header: an archive with a
  // user-data area starts its data that many bytes later.
  uint64_t usedEnd = archive->headerOffset + headerSize;
  const uint32_t chunk = archive->header.rawChunkSize;
  for (const FileEntry& block : archive->blockTable) {
    if (!(block.flags & kFileExists) || block.position < usedEnd) continue;
    const uint64_t room = Room(block.storedSize, chunk);
    // Positions come from the file: one that would wrap holds nothing we could append after.
    if (room > ~uint64_t(0) - block.position) continue;
    usedEnd = block.position + room;
  }
  archive->usedEnd = usedEnd;
  RebuildFreeSpaceMap(archive);
}

}  // namespace Corvanta::Varko
