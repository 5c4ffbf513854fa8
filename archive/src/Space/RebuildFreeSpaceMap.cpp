#include <algorithm>
#include <vector>

#include "Archive/Archive.h"
#include "Space/Space.h"

namespace Corvanta::Varko {

void RebuildFreeSpaceMap(Archive* archive) {
  Lock::ScopedLock lock(archive->spaceMutex);
  std::vector<FileEntry>& blocks = archive->blockTable;
  const uint32_t chunk = archive->header.rawChunkSize;
  std::vector<uint32_t> order(blocks.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return blocks[a].position < blocks[b].position; });
  archive->freeMap.clear();

  for (size_t i = 0; i < order.size();) {
    if (blocks[order[i]].flags & kFileExists) {
      ++i;
      continue;
    }
    size_t end = i;
    uint64_t runSize = 0;
    // A run takes in only the free blocks that begin where it ends: an area that is not next to it
    // (an empty entry's position 0, say) would make the run claim bytes it does not own.
    while (end < order.size() && !(blocks[order[end]].flags & kFileExists) &&
           (end == i || blocks[order[end]].position == blocks[order[i]].position + runSize)) {
      runSize = std::min<uint64_t>(runSize + std::min<uint64_t>(Room(blocks[order[end]].storedSize, chunk), INT64_MAX),
                                   INT64_MAX);
      ++end;
    }
    FileEntry& first = blocks[order[i]];
    if (first.position > uint64_t(INT64_MAX)) {
      // No archive reaches this far: a position like this is damage, never room to reuse.
      i = end;
      continue;
    }
    size_t rest = i + 1;
    int64_t digests = 0;
    // A run that cannot be one area of data and digests gives its last 32 bytes to a second area
    // of 16 stored bytes (with its digest), held by the run's second block.
    if (!SplitRawChunkSize(int64_t(runSize), int32_t(chunk), &digests) && end - i >= 2 && runSize > 32) {
      runSize -= 32;
      FileEntry& carved = blocks[order[i + 1]];
      carved.position = first.position + runSize;
      carved.storedSize = 16;
      archive->freeMap.emplace(Room(16, chunk), order[i + 1]);
      rest = i + 2;
      (void)SplitRawChunkSize(int64_t(runSize), int32_t(chunk), &digests);
    }
    const uint64_t areaEnd = first.position + runSize + (rest == i + 2 ? 32 : 0);
    first.storedSize = runSize - uint64_t(digests);
    if (first.storedSize > 0) archive->freeMap.emplace(Room(first.storedSize, chunk), order[i]);
    for (size_t k = rest; k < end; ++k) {
      blocks[order[k]].position = areaEnd;
      blocks[order[k]].storedSize = 0;
    }
    i = end;
  }
}

}  // namespace Corvanta::Varko
