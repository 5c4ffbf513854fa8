// Name lookup in the classic hash table: letter case and separators, locales, the probe walk
// over deleted, empty and full tables; entries and their per-file bits; the MD5 index; views.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Tables/TableFixtures.h"

using namespace TablesTest;

namespace {

// An archive whose tables are set up in memory, as a created archive has them.
struct MemoryTables {
  // `slots` must be a power of two, because Start masks the hash with the size minus 1. No hash
  // entry is made here: a test adds its own through InsertHash or Slot.
  explicit MemoryTables(size_t slots, size_t blocks = 8) {
    archive.hashTable = EmptyHashTable(slots);
    for (size_t i = 0; i < blocks; ++i) {
      FileEntry entry{};
      // Block 0 lies at 0x100 and block 3 at 0x400, so a position found by name shows which block
      // it came from.
      entry.position = 0x100 * (i + 1);
      entry.flags = kFileExists;
      // Gives each block its own digest as long as there are no more than 256 of them.
      entry.md5[0] = uint8_t(i);
      archive.blockTable.push_back(entry);
    }
    archive.header.hashTableCount = uint32_t(slots);
    archive.header.blockTableCount = uint32_t(blocks);
  }
  // Gives direct access to a slot, so a test can lay out a probe sequence that InsertHash would
  // not produce.
  HashEntry& Slot(size_t i) { return archive.hashTable[i]; }
  // Makes an entry without placing it; the slot is up to the caller.
  HashEntry Named(const char* name, uint32_t block, uint16_t locale = 0) {
    return {VRKHashString(name, kHashName1), VRKHashString(name, kHashName2), locale, 0, 0, block};
  }
  // Computes the same first slot as InsertHash, so offsets from it follow the order of the probe.
  size_t Start(const char* name) { return VRKHashString(name, kHashSlot) & (archive.hashTable.size() - 1); }
  Archive archive;
};

// The hashes treat upper and lower case alike and "/" like "\\", so one stored entry answers all
// spellings. A name one character shorter must still miss.
TEST(TablesLookup, CaseAndSeparatorTwinsFindTheSameEntry) {
  MemoryTables t(16);
  InsertHash(&t.archive.hashTable, "Data\\Sub\\File.txt", 3);
  for (const char* twin : {"Data\\Sub\\File.txt", "data/sub/file.TXT", "DATA\\SUB/FILE.TXT"}) {
    SCOPED_TRACE(twin);
    EXPECT_EQ(FindBlockIndex(&t.archive, twin), 3);
    EXPECT_EQ(GetFilePositionByName(&t.archive, twin), 0x400u);
  }
  EXPECT_EQ(FindBlockIndex(&t.archive, "Data\\Sub\\File.tx"), -1);
  EXPECT_EQ(GetFilePositionByName(&t.archive, "Data\\Sub\\File.tx"), kNoFilePosition);
}

// An entry with exactly the wanted locale wins, and the first such entry is taken. If there is
// none and the fallback is allowed, the last neutral entry is. A neutral lookup is an exact match,
// which is why it gives offset 1 where the fallback gives offset 3.
TEST(TablesLookup, LocalesAndTheFallback) {
  MemoryTables t(16);
  const char* name = "Sound\\Voice.wav";
  const size_t start = t.Start(name);
  // In probe order: a German entry, a neutral one, an English one, a second neutral one.
  t.Slot(start) = t.Named(name, 1, 0x0407);
  // The offsets wrap at the table's end: with a start of 14, the entry at offset 3 goes to slot 1.
  t.Slot((start + 1) % 16) = t.Named(name, 2, 0);
  t.Slot((start + 2) % 16) = t.Named(name, 3, 0x0409);
  t.Slot((start + 3) % 16) = t.Named(name, 4, 0);
  struct Case {
    const char* name;
    uint16_t lookupLocale;
    bool allowFallback;
    int64_t slotOffset;  // from the start; -1: not found
  } cases[] = {
      {"neutral lookup takes the first neutral entry", 0, true, 1},
      {"neutral lookup without fallback", 0, false, 1},
      {"an exact locale wins over neutral ones", 0x0409, true, 2},
      {"a missing locale falls back to the last neutral entry", 0x040C, true, 3},
      {"a missing locale without fallback", 0x040C, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.archive.lookupLocale = c.lookupLocale;
    // The result is a slot of the table, not a block index, so it is compared with the start plus
    // the offset, wrapped in the same way.
    int64_t slot = FindHashEntry(&t.archive, name, c.allowFallback);
    EXPECT_EQ(slot, c.slotOffset < 0 ? -1 : int64_t((start + c.slotOffset) % 16));
  }
}

// A deleted slot must not end the search, since names entered behind it would be lost, while a
// free slot proves that the name is absent. In a full table neither helps, and the walk has to
// stop after one round of eight slots.
TEST(TablesLookup, ProbeWalk) {
  const char* name = "Maps\\Level1.map";
  struct Case {
    const char* name;
    int64_t nameAt;        // offset from the start slot, -1: not entered
    int64_t deletedAt;     // a deleted slot, -1: none
    int64_t freeAt;        // the one free slot, -1: none (a full table)
    bool nameDeleted;      // the name's own entry carries the deleted marker
    int64_t found;         // offset of the slot found, -1: none
  } cases[] = {
      {"a deleted slot is walked over", 1, 0, 5, false, 1},
      {"a free slot ends the walk", 3, -1, 1, false, -1},
      {"a free start slot ends it at once", 1, -1, 0, false, -1},
      {"an entry marked deleted is not found", 1, -1, 5, true, -1},
      {"a full table is walked once round", -1, -1, -1, false, -1},
      {"a full table is searched to the slot before the start", 7, -1, -1, false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTables t(8);
    const size_t start = t.Start(name);
    // Fills the table completely with other names, whatever their own start slots are. Each case
    // then opens just the slots it needs.
    for (size_t i = 0; i < 8; ++i) t.Slot(i) = t.Named(("other" + std::to_string(i)).c_str(), uint32_t(i));
    // Turns an offset from the start into a slot, wrapping past slot 7.
    auto at = [&](int64_t offset) -> HashEntry& { return t.Slot((start + size_t(offset)) % 8); };
    if (c.freeAt >= 0) at(c.freeAt).blockIndex = kHashEntryFree;
    if (c.deletedAt >= 0) at(c.deletedAt).blockIndex = kHashEntryDeleted;
    // Written last, so the name's entry would win over a free or deleted mark at the same offset.
    // The deleted case keeps the right name hashes, so the block index alone must rule it out.
    if (c.nameAt >= 0) at(c.nameAt) = t.Named(name, c.nameDeleted ? kHashEntryDeleted : 6);
    int64_t slot = FindHashEntry(&t.archive, name, true);
    EXPECT_EQ(slot, c.found < 0 ? -1 : int64_t((start + size_t(c.found)) % 8));
  }
}

// The classic shape keeps both bits. The new shape keeps a bit only if the archive's flags ask for
// it, and silently drops the change otherwise.
TEST(TablesEntries, ExtraAndDeltaBitsInBothShapes) {
  struct Case {
    const char* name;
    bool newShape;
    uint32_t flags;
    bool keepsExtra, keepsDelta, clearsDelta;
  } cases[] = {
      {"classic", false, 0, true, true, true},
      {"new shape keeping both", true, kArchiveBetExtraBit | kArchiveBetDelta, true, true, false},
      {"new shape keeping neither", true, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTables t(16);
    t.archive.flags = c.flags;
    if (c.newShape) {
      // The flags are set before this call, since they decide what the BET has room for.
      ASSERT_TRUE(BuildBETFromBlockTable(&t.archive, true));
    }
    SetEntryExtraBit(&t.archive, 5, 1);
    SetEntryDeltaFlag(&t.archive, 5, 1);
    SetEntryExtraBit(&t.archive, 99, 1);  // outside: ignored
    FileEntry entry;
    ASSERT_TRUE(GetFileEntry(&entry, &t.archive, 5));
    // Block 5 lies at 0x100 * 6. Checked after the bits were set, it shows that they did not spill
    // into the position.
    EXPECT_EQ(entry.position, 0x600u);
    EXPECT_EQ(entry.extraBit, c.keepsExtra);
    EXPECT_EQ(entry.deltaFlag, c.keepsDelta);
    ASSERT_TRUE(GetFileEntry(&entry, &t.archive, 4));
    EXPECT_EQ(entry.extraBit | entry.deltaFlag, 0) << "the neighbour's bits";
    SetEntryExtraBit(&t.archive, 5, 0);
    SetEntryDeltaFlag(&t.archive, 5, 0);
    ASSERT_TRUE(GetFileEntry(&entry, &t.archive, 5));
    EXPECT_EQ(entry.extraBit, 0);
    // With both bits kept, the delta bit is still 1 after the request to clear it; in the classic
    // shape it is 0.
    EXPECT_EQ(entry.deltaFlag, c.keepsDelta && !c.clearsDelta) << "the new shape never clears a delta bit";
    // The eight blocks have indexes 0 to 7, so 8 is the first one outside.
    EXPECT_FALSE(GetFileEntry(&entry, &t.archive, 8));
  }
}

TEST(TablesEntries, BitsOfNeighbouringEntriesChangeFromManyThreads) {
  // The extra bits of eight entries share a byte in the new shape; no change may be lost.
  MemoryTables t(16, 64);
  t.archive.flags = kArchiveBetExtraBit;
  ASSERT_TRUE(BuildBETFromBlockTable(&t.archive, true));
  // Starts with every bit at 1, the value expected again at the end.
  for (uint32_t i = 0; i < 64; ++i) SetEntryExtraBit(&t.archive, i, 1);
  std::vector<std::thread> threads;
  for (uint32_t k = 0; k < 8; ++k) {
    // `k` is captured by value because the loop changes it while the threads run. Thread k takes
    // entries k, k + 8, k + 16 and so on, so no two threads change the same entry, yet all eight
    // meet in each group of eight neighbours.
    threads.emplace_back([&t, k] {
      FileEntry entry;
      for (int round = 0; round < 200; ++round)
        for (uint32_t i = k; i < 64; i += 8) {
          // The last round is 199, which is odd, so it sets the bit. A write that carried an old
          // copy of a neighbour's bit could leave a 0 behind.
          SetEntryExtraBit(&t.archive, i, round % 2);
          (void)GetFileEntry(&entry, &t.archive, i);
        }
    });
  }
  for (auto& thread : threads) thread.join();
  for (uint32_t i = 0; i < 64; ++i) {
    FileEntry entry;
    ASSERT_TRUE(GetFileEntry(&entry, &t.archive, i));
    EXPECT_EQ(entry.extraBit, 1) << i;  // the last round of each thread sets its bits
  }
}

// Of the eight blocks, block 2 does not exist and is left out, which makes seven. Blocks 1 and 6
// share a digest and both stay, so a lookup by MD5 may give several blocks.
TEST(TablesEntries, MD5IndexHoldsExistingBlocksOncePerLoad) {
  MemoryTables t(16);
  t.archive.blockTable[2].flags = 0;  // a free area
  t.archive.blockTable[6].md5[0] = 1;  // the same MD5 as block 1
  BuildMD5Index(&t.archive);
  EXPECT_EQ(t.archive.md5Index.size(), 7u);
  // The key is the raw 16 bytes of the digest, zero bytes included, so the string is made by
  // length.
  std::string md5One(16, 0);
  md5One[0] = 1;
  auto [first, last] = t.archive.md5Index.equal_range(md5One);
  std::vector<uint32_t> blocks;
  for (auto it = first; it != last; ++it) blocks.push_back(it->second);
  EXPECT_EQ(blocks, (std::vector<uint32_t>{1, 6}));
  // Block 2 exists again, but the index is already built and does not follow later changes to the
  // block table.
  t.archive.blockTable[2].flags = kFileExists;
  BuildMD5Index(&t.archive);
  EXPECT_EQ(t.archive.md5Index.size(), 7u) << "built once";
}

TEST(TablesEntries, MD5IndexIsBuiltOnceForTwoFirstCallers) {
  for (int round = 0; round < 20; ++round) {
    MemoryTables t(16, 64);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        BuildMD5Index(&t.archive);
        // Read straight after the call, without a lock: BuildMD5Index may return only when the
        // index is complete, even to a thread that did not build it. Fewer than 64 entries would
        // mean an early return, more would mean a second build.
        EXPECT_EQ(t.archive.md5Index.size(), 64u);
      });
    }
    go = true;
    for (auto& thread : threads) thread.join();
  }
}

// The view has no tables of its own, so every answer has to come through parentArchive. The parent
// is declared first and therefore outlives it.
TEST(TablesEntries, AViewAnswersFromItsParent) {
  MemoryTables t(16);
  InsertHash(&t.archive.hashTable, "Sub\\File.txt", 3);
  Archive view;
  view.parent = 0x1234;
  view.parentArchive = &t.archive;
  // The view is marked as loaded itself, besides what happens in its parent.
  EXPECT_TRUE(InitializeTables(&view));
  EXPECT_TRUE(view.tableFlags & kTablesLoaded);
  EXPECT_EQ(FindBlockIndex(&view, "sub/file.txt"), 3);
  FileEntry entry;
  ASSERT_TRUE(GetFileEntry(&entry, &view, 3));
  EXPECT_EQ(entry.position, 0x400u);
  EXPECT_EQ(BlockCount(&view), 8u);
}

// The reset drops the old entries and brings the header's counts into line with the new tables.
// Both flags must be set afterwards: the archive counts as loaded, and its empty MD5 index as
// built, so neither is attempted again.
TEST(TablesEntries, ResetLeavesAnEmptyLoadedArchive) {
  MemoryTables t(16);
  InsertHash(&t.archive.hashTable, "a", 0);
  ResetTables(&t.archive, kCreatedHashTableSize);
  EXPECT_EQ(t.archive.hashTable.size(), kCreatedHashTableSize);
  EXPECT_EQ(t.archive.header.hashTableCount, kCreatedHashTableSize);
  EXPECT_EQ(t.archive.header.blockTableCount, 0u);
  EXPECT_EQ(BlockCount(&t.archive), 0u);
  EXPECT_EQ(FindBlockIndex(&t.archive, "a"), -1);
  EXPECT_EQ(t.archive.tableFlags & (kTablesLoaded | kTablesMd5IndexBuilt), kTablesLoaded | kTablesMd5IndexBuilt);
  EXPECT_TRUE(InitializeTables(&t.archive));
}

}  // namespace
