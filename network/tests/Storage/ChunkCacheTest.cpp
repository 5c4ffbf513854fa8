// The chunk cache's runs of slots.
#include <gtest/gtest.h>

#include "Corvanta/Network/Storage.h"

namespace Corvanta::Storage {
namespace {
// Checks how the chunk cache hands out runs of slots and takes them back, with a fresh cache for
// each test or case. A run travels as a 16-bit descriptor, which Of splits into first slot and
// count so that one comparison covers both. A request that cannot be met gives {0, 0}.
struct Slots {
  int32_t first, count;
  friend bool operator==(const Slots&, const Slots&) = default;
};
Slots Of(uint16_t descriptor) { return {ChunkCache::First(descriptor), ChunkCache::Count(descriptor)}; }

TEST(ChunkCache, RunsComeFromTheFirstFreeSlots) {
  ChunkCache cache;
  EXPECT_EQ(Of(cache.AllocateExact(3)), (Slots{0, 3}));
  EXPECT_EQ(Of(cache.AllocateExact(3)), (Slots{3, 3}));
  // With 6 slots taken no run of 128 is left, and the failed request must not change inUse.
  EXPECT_EQ(Of(cache.AllocateExact(128)), (Slots{0, 0}));
  EXPECT_EQ(cache.Stats().inUse, 6);
  // A descriptor with count 0, as a failed request returns, releases nothing, though its first
  // slot 0 is in use.
  cache.Release(ChunkCache::Descriptor(0, 0));
  EXPECT_EQ(cache.Stats().inUse, 6);
  cache.Release(ChunkCache::Descriptor(0, 3));
  EXPECT_EQ(cache.Stats().inUse, 3);
  EXPECT_EQ(cache.Stats().peakInUse, 6);
}

TEST(ChunkCache, AnExactRunAtTheEndIsFoundPastAShorterOne) {
  ChunkCache cache;
  ASSERT_EQ(Of(cache.AllocateExact(123)), (Slots{0, 123}));
  ASSERT_EQ(Of(cache.AllocateExact(2)), (Slots{123, 2}));
  cache.Release(ChunkCache::Descriptor(123, 1));  // free: 123 alone, then 125 to 127
  EXPECT_EQ(Of(cache.AllocateExact(3)), (Slots{125, 3}));
}

TEST(ChunkCache, ExactAndBestRunsAroundUsedSlots) {
  struct Case {
    const char* name;
    int32_t usedFrom;  // slots from here on used too
    Slots exact, best;
  } cases[] = {
      {"slots from 4 on free", ChunkCache::kSlots, {4, 2}, {4, 2}},
      {"every slot from 3 on used", 3, {0, 0}, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool best : {false, true}) {
      ChunkCache cache;
      // Slot 2 becomes a lone gap. An exact run of 2 skips it for slot 4, while the best run
      // settles for it once all later slots are used.
      for (int32_t slot : {0, 1, 3}) cache.SetUseForTest(slot, 1);
      for (int32_t slot = c.usedFrom; slot < ChunkCache::kSlots; ++slot) cache.SetUseForTest(slot, 1);
      EXPECT_EQ(Of(best ? cache.AllocateBest(2) : cache.AllocateExact(2)), best ? c.best : c.exact);
    }
  }
}

}  // namespace
}  // namespace Corvanta::Storage
