// The chunk cache: 128 slots of DefaultChunkSize bytes in one buffer, handed out in runs.
#include <algorithm>

#include "Corvanta/Network/Storage.h"

namespace Corvanta::Storage {

// Lends runs of adjacent slots from one buffer and keeps a use count for each slot. Both
// allocators search with FindFreeRun and claim the result with Mark under one hold of the mutex,
// so no other thread can take the run in between. A descriptor whose count is 0 means that nothing
// was allocated.
ChunkCache::ChunkCache() : buffer_(new uint8_t[size_t(kSlots) * DefaultChunkSize]) {}

ChunkCache::~ChunkCache() = default;

// Returns the first free run at or after start, cut to the wanted length or 127 slots, even when a
// longer one lies further on.
uint16_t ChunkCache::FindFreeRun(int32_t wanted, int32_t start) {
  int32_t first = -1, count = 0;
  for (int32_t slot = std::max(start, 0); slot < kSlots; ++slot) {
    if (use_[slot] != 0) {
      if (first >= 0) break;
      continue;
    }
    if (first < 0) first = slot;
    if (++count >= wanted || count == 127) break;
  }
  return first < 0 ? 0 : Descriptor(first, count);
}

void ChunkCache::Mark(uint16_t descriptor) {
  const int32_t first = First(descriptor), count = Count(descriptor);
  if (count == 0) return;
  for (int32_t slot = first; slot < first + count; ++slot) use_[slot] = 1;
  stats_.highestEnd = std::max(stats_.highestEnd, first + count);
  stats_.longestRun = std::max(stats_.longestRun, count);
  stats_.totalHandedOut += count;
  stats_.inUse += count;
  stats_.peakInUse = std::max(stats_.peakInUse, stats_.inUse);
}

uint16_t ChunkCache::AllocateExact(int32_t n) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (n <= 0) return 0;
  uint16_t run = 0;
  for (int32_t position = 0; position + n <= kSlots;) {  // a run may end at the last slot
    run = FindFreeRun(n, position);
    if (Count(run) == 0 || Count(run) == n) break;
    // The slot that ended a short run is in use, so it is skipped too: with 0 and 1 free and 2
    // used, a request for 3 slots goes on at slot 3.
    position = First(run) + Count(run) + 1;
  }
  // The loop can also run out of positions with a short run in hand.
  if (Count(run) != n) return 0;
  Mark(run);
  return run;
}

uint16_t ChunkCache::AllocateBest(int32_t n) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (n <= 0) return 0;
  uint16_t best = 0;
  // Ends once the slots left cannot beat the best run; of equal runs the earlier one stays.
  for (int32_t position = 0; Count(best) + position < kSlots;) {
    const uint16_t run = FindFreeRun(n, position);
    if (Count(run) == 0) break;
    if (Count(run) > Count(best)) best = run;
    position = First(run) + Count(run);
    if (Count(run) == n) break;
  }
  Mark(best);
  return best;
}

void ChunkCache::Release(uint16_t descriptor) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  const int32_t first = First(descriptor), count = Count(descriptor);
  for (int32_t slot = first; slot < first + count && slot < kSlots; ++slot) {
    if (use_[slot] == 0) continue;
    if (--use_[slot] == 0) --stats_.inUse;
  }
}

ChunkCache::Statistics ChunkCache::Stats() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return stats_;
}

void ChunkCache::SetUseForTest(int32_t slot, uint8_t use) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (slot >= 0 && slot < kSlots) use_[slot] = use;
}

}  // namespace Corvanta::Storage
