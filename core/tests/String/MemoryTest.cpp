/*
 * Checks the allocation entry points, then overlapping copies and the fill helper.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>

#include "Corvanta/Memory.h"

namespace M = Corvanta::Memory;

TEST(Memory, AllocationEntryPoints) {
  // Other flag bits are set beside kZeroFill, and the block must still come back cleared.
  auto* zeroed = static_cast<uint8_t*>(M::Alloc(64, M::kZeroFill | 0xF0, "file.cpp", 12, "tag"));
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(zeroed[i], 0) << i;
  M::Free(zeroed, 0, "file.cpp", 13, "tag");
  auto* counted = static_cast<uint32_t*>(M::Calloc(16, sizeof(uint32_t)));
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(std::accumulate(counted, counted + 16, 0u), 0u);
  M::Free(counted);
  EXPECT_EQ(M::Calloc(SIZE_MAX / 2, 4), nullptr);  // count x size overflows
  M::Free(nullptr);
  void* block = M::Malloc(0);  // a block that can be freed
  EXPECT_NE(block, nullptr);
  M::Free(block);
}

TEST(Memory, CopyHandlesOverlapAndSetTakesCountFirst) {
  char text[] = "0123456789";
  // An ascending byte loop would read characters it had already overwritten; "012345" has to
  // arrive whole between "01" and "89".
  EXPECT_EQ(M::Copy(text + 2, text, 6), text + 2);  // forward overlap
  EXPECT_STREQ(text, "0101234589");
  std::strcpy(text, "0123456789");
  // "3456789" moves to the front, and the last three characters keep their old "789".
  M::Copy(text, text + 3, 7);  // backward overlap
  EXPECT_STREQ(text, "3456789789");
  char apart[4] = {};
  M::Copy(apart, "abc", 4);
  EXPECT_STREQ(apart, "abc");
  EXPECT_EQ(M::Set(apart, 2, 'z'), apart);
  EXPECT_STREQ(apart, "zzc");
}
