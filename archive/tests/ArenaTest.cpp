// The per-thread arena behind zlib and LZMA.
#include <Corvanta/Archive/SComp.h>
#include <gtest/gtest.h>

#include <thread>

#include "TestData.h"

using namespace ArchiveTest;
using namespace System_SComp;

namespace {

// Blocks bumped from the arena are told from heap blocks by their addresses alone. The arena keeps
// its fill level from one test to the next, so each test that measures positions first calls
// ArenaReset, after which the next block lies at the arena's start. The last test instead reads
// the hook table that a compression leaves behind.
uintptr_t Address(void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(Arena, BumpsInSixteenByteSteps) {
  ArenaReset();
  void* first = ArenaAlloc(nullptr, 1, 1);
  void* second = ArenaAlloc(nullptr, 3, 7);
  void* third = ArenaAlloc(nullptr, 1, 16);
  EXPECT_EQ(Address(first) % 16, 0u);
  EXPECT_EQ(Address(second) - Address(first), 16u);
  // 3 * 7 = 21 bytes, rounded up to 32.
  EXPECT_EQ(Address(third) - Address(second), 32u);
  ArenaFree(nullptr, second);  // inside the arena: nothing happens
  ArenaReset();
  EXPECT_EQ(ArenaAlloc(nullptr, 1, 5), first);
}

TEST(Arena, WhatDoesNotFitComesFromTheHeap) {
  ArenaReset();
  uintptr_t start = Address(ArenaAlloc(nullptr, 0, 0));
  ArenaReset();
  void* large = ArenaAlloc(nullptr, 1, kArenaSize);
  ASSERT_TRUE(large);
  EXPECT_TRUE(Address(large) < start || Address(large) >= start + kArenaSize);
  ArenaFree(nullptr, large);

  // Fill to 32 bytes before the end: a 16-byte block still fits, the next one no longer.
  ArenaReset();
  void* bulk = ArenaAlloc(nullptr, 1, kArenaSize - 32);
  EXPECT_EQ(Address(bulk), start);
  void* last = ArenaAlloc(nullptr, 1, 16);
  EXPECT_EQ(Address(last), start + kArenaSize - 32);
  // The block before ended 16 bytes short of the end. This one would end exactly at it, which
  // already counts as not fitting.
  void* heap = ArenaAlloc(nullptr, 1, 16);
  EXPECT_TRUE(Address(heap) < start || Address(heap) >= start + kArenaSize);
  ArenaFree(nullptr, heap);
  // The product wraps to SIZE_MAX - 3; rounding that up to 16 would wrap again, to 0.
  EXPECT_EQ(ArenaAlloc(nullptr, SIZE_MAX / 2, 4), nullptr) << "overflowing sizes are refused";
}

TEST(Arena, DeflateWithTheLargestWindowFitsTheArena) {
  Bytes input = Make(Kind::Text, 1 << 20);
  Bytes out(input.size());
  ArenaReset();
  uintptr_t start = Address(ArenaAlloc(nullptr, 1, 1));
  size_t size = out.size() - 1;
  ZlibCompress(out.data(), &size, input.data(), input.size(), 0);
  ASSERT_LT(size, out.size() - 1);
  // zlib's state was bumped from the arena's start; the next block lies behind it, inside.
  uintptr_t next = Address(ArenaAlloc(nullptr, 1, 1));
  // Had zlib's state come from the heap, this block would lie close to start.
  EXPECT_GT(next - start, 200000u);
  EXPECT_LT(next - start, kArenaSize);
}

TEST(Arena, EachThreadHasItsOwn) {
  ArenaReset();
  uintptr_t mine = Address(ArenaAlloc(nullptr, 1, 1));
  uintptr_t theirs = 0;
  std::thread([&] {
    ArenaReset();
    theirs = Address(ArenaAlloc(nullptr, 1, 1));
  }).join();
  EXPECT_NE(mine, theirs);
  // Differing addresses alone could be two blocks of one arena, so the whole range is excluded.
  EXPECT_TRUE(theirs < mine || theirs >= mine + kArenaSize);
}

TEST(LzmaHooks, FilledByTheFirstCompression) {
  Bytes input = Make(Kind::Text, 5000);
  Bytes out(input.size());
  size_t size = out.size() - 1;
  LzmaMemoryCompress(out.data(), &size, input.data(), input.size(), 0);
  LzmaHookTable hooks = GetLzmaHooks();
  ASSERT_TRUE(hooks.allocate && hooks.free && hooks.copy);
  char bytes[8] = "abcdefg";
  // A plain forward copy would smear the first byte and give "aaaaaaa".
  hooks.copy(bytes + 1, bytes, 6);  // overlapping ranges move safely
  EXPECT_STREQ(bytes, "aabcdef");
}

}  // namespace
