/*
 * Hands out byte ranges of an archive: from a free area of the block table if allowed and one
 * fits, otherwise at the used end, which then moves up. Allocating and trimming hold the same
 * mutex, since both read the used end and then change it. All ones as a position means that no
 * space could be given.
 */
#include <algorithm>

#include "Archive/Archive.h"
#include "Space/Space.h"

namespace Corvanta::Varko {
namespace {

// A free area that can give `size` bytes: its position, the area shrinking or leaving the map.
bool TakeFromFreeMap(Archive* archive, uint64_t size, uint64_t* position) {
  const uint32_t chunk = archive->header.rawChunkSize;
  // Walks the areas by rising room, starting at the first key not below the size.
  for (auto it = archive->freeMap.lower_bound(size); it != archive->freeMap.end(); ++it) {
    if (it->second >= archive->blockTable.size()) continue;
    FileEntry& block = archive->blockTable[it->second];
    const uint64_t room = Room(block.storedSize, chunk);
    if (room < size) continue;
    if (room == size) {
      *position = block.position;
      block.storedSize = 0;
      archive->freeMap.erase(it);
      return true;
    }
    const uint64_t rest = room - size;
    int64_t digests = 0;
    if (rest > uint64_t(INT64_MAX) || !SplitRawChunkSize(int64_t(rest), int32_t(chunk), &digests)) continue;
    // Copied out because the erase below invalidates the iterator.
    const uint32_t index = it->second;
    archive->freeMap.erase(it);
    *position = block.position;
    // The front is handed out: an area at 1000 with room 300 gives 100 bytes at 1000 and keeps 200
    // from 1100.
    block.position += size;
    block.storedSize = rest - uint64_t(digests);
    archive->freeMap.emplace(rest, index);
    return true;
  }
  return false;
}

}  // namespace

uint64_t AllocateArchiveSpace(Archive* archive, uint64_t size, bool useFreeMap, bool exact) {
  Lock::ScopedLock lock(archive->spaceMutex);
  if (!exact) size = Room(size, archive->header.rawChunkSize);
  uint64_t position;
  if (useFreeMap && TakeFromFreeMap(archive, size, &position)) return position;
  if (archive->usedEnd == ~uint64_t(0)) return ~uint64_t(0);
  RaiseUsedEndToBackupFloor(archive);
  // Keeps the new end below all ones, the value that stands for no space.
  if (size > ~uint64_t(0) - 1 - archive->usedEnd) return ~uint64_t(0);
  position = archive->usedEnd.load();
  archive->usedEnd.store(position + size);
  GiveBackReservation(archive, size);
  return position;
}

void TrimLastAllocation(Archive* archive, uint64_t position, uint64_t reservedSize, uint64_t usedSize, bool exact) {
  Lock::ScopedLock lock(archive->spaceMutex);
  if (!exact) {
    reservedSize = Room(reservedSize, archive->header.rawChunkSize);
    usedSize = Room(usedSize, archive->header.rawChunkSize);
  }
  if (usedSize > reservedSize || reservedSize > ~uint64_t(0) - position) return;
  // The end moves back only while this range is still the last one before it.
  if (position + reservedSize == archive->usedEnd.load()) archive->usedEnd.store(position + usedSize);
}

}  // namespace Corvanta::Varko
