// The name list: the listfile checked against the hash table, its users counted, names added to
// the pool, and the hash table rebuilt from the names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Format/VRKHashString.h"
#include "Listfile/ListfileNames.h"
#include "Tables/Listfile.h"
#include "Tables/NamePool.h"
#include "Tables/Tables.h"
#include "Write/WriteArchive.h"

using namespace Corvanta::Varko;

namespace {

// Builds archives in memory, with no file behind them, and drives the name-list functions over
// their tables. Insert fills the hash slots by linear probing, and NamedArchive gives entry i the
// block index i, so a result can be checked by its number alone. The tests then acquire and
// release the list, fill a bare pool, rebuild the table or ask for a table size. Acquire and
// release share a count in the archive, which is why the rebuild tests also check that it is back
// at zero.
HashEntry FreeEntry() {
  HashEntry e;
  // With every byte 0xFF the block index is the largest 32-bit value, which is not below
  // kHashEntryDeleted, so Insert takes the slot as open.
  std::memset(&e, 0xFF, sizeof e);
  return e;
}

// The table size must be a power of two, since the mask stands in for a modulo, and a slot must be
// open or the probe never ends. With 16 slots the mask is 15, so a probe that starts at a taken
// slot 15 goes on at slot 0.
void Insert(std::vector<HashEntry>* table, const char* name, uint32_t block) {
  const size_t mask = table->size() - 1;
  size_t slot = VRKHashString(name, kHashSlot) & mask;
  while ((*table)[slot].blockIndex < kHashEntryDeleted) slot = (slot + 1) & mask;
  (*table)[slot] = {VRKHashString(name, kHashName1), VRKHashString(name, kHashName2), 0, 0, 0, block};
}

// A loaded archive in memory whose hash table holds `entries` and whose listfile is `listfile`.
struct NamedArchive {
  // Needs at least as many slots as entries, or the last Insert would loop forever. The name and
  // the block are added in the same pass, which keeps hash entry i pointing at blockTable[i].
  NamedArchive(const std::vector<std::string>& entries, const std::string& listfile, size_t slots = 16) {
    archive.hashTable.assign(slots, FreeEntry());
    for (size_t i = 0; i < entries.size(); ++i) {
      Insert(&archive.hashTable, entries[i].c_str(), uint32_t(i));
      FileEntry block{};
      block.flags = kFileExists;
      archive.blockTable.push_back(block);
    }
    archive.header.hashTableCount = uint32_t(slots);
    // The tables are marked as loaded by hand, because there is no file they could be read from.
    archive.tableFlags = kTablesLoaded;
    archive.tablesReady = 1;
    // This path shows up in the message about an incomplete listfile, which the first test
    // compares word for word.
    archive.path = "names.vrk";
    archive.namePool = std::make_unique<NamePool>();
    EXPECT_TRUE(SetListfileText(archive.namePool.get(), listfile.data(), listfile.size()));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const ListfileName& n : archive.nameList) names.push_back(n.name);
    return names;
  }
  Archive archive;
};

// Only an entry without a name makes the list incomplete. A name without an entry is reported on
// standard error, yet the acquire still returns true.
TEST(ListfileNames, ValidationTellsWhetherEveryEntryHasAName) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::string listfile;
    bool complete;
    const char* message;  // on standard error; "" for none
  } cases[] = {
      {"every entry named", {"a.txt", "Dir\\b.bin"}, "dir\\B.BIN\r\na.txt\r\n", true, ""},
      {"a name without an entry", {"a.txt"}, "a.txt\r\nghost.txt\r\n", true,
       "Listfile references unknown file \"ghost.txt\"!\n"},
      {"an entry without a name", {"a.txt", "hidden.bin"}, "a.txt\r\n", false,
       "Archive \"names.vrk\" has an incomplete listfile!\n"},
      {"special files need no line", {"a.txt", "(listfile)", "(attributes)"}, "a.txt\n", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedArchive named(c.entries, c.listfile);
    // Capturing starts right before the acquire, so the comparison sees that call's output and
    // nothing from the setup.
    testing::internal::CaptureStderr();
    EXPECT_EQ(AcquireListfileNames(&named.archive), c.complete);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(bool(named.archive.namesComplete), c.complete);
  }
}

TEST(ListfileNames, TheListIsSortedAndSpecialFilesCarryNoBlock) {
  NamedArchive named({"b", "A", "(listfile)"}, "b\nA\na\n");
  ASSERT_TRUE(AcquireListfileNames(&named.archive));
  // "A" listed twice (as A and a): both kept, by text without case, then block.
  EXPECT_EQ(named.Names(), (std::vector<std::string>{"(listfile)", "A", "a", "b"}));
  // The hash table holds this name with block 2, so the free marker comes from the name list and
  // not from a failed search.
  EXPECT_EQ(named.archive.nameList[0].blockIndex, kHashEntryFree);
  EXPECT_EQ(named.archive.nameList[1].blockIndex, 1u);
  EXPECT_EQ(named.archive.nameList[3].blockIndex, 0u);
}

// Two acquires need two releases: after the first the list is still whole, after the second both
// the names and the completeness flag are gone.
TEST(ListfileNames, TheListLivesUntilItsLastUserReleasesIt) {
  NamedArchive named({"a"}, "a\n");
  EXPECT_TRUE(AcquireListfileNames(&named.archive));
  EXPECT_TRUE(AcquireListfileNames(&named.archive));
  ReleaseListfileNames(&named.archive);
  EXPECT_EQ(named.archive.nameList.size(), 1u);
  EXPECT_TRUE(named.archive.namesComplete);
  ReleaseListfileNames(&named.archive);
  EXPECT_TRUE(named.archive.nameList.empty());
  EXPECT_FALSE(named.archive.namesComplete);
  // An extra release does not make the next acquire count its user twice.
  ReleaseListfileNames(&named.archive);
  EXPECT_TRUE(AcquireListfileNames(&named.archive));
  ReleaseListfileNames(&named.archive);
  EXPECT_TRUE(named.archive.nameList.empty());
}

// The pool is used without an archive. 259 names take 259,259 bytes and leave 741, too few for
// another 1001, so the other 41 names go to a second chunk.
TEST(ListfileNames, AddedNamesFillChunksAndNewChunksFollow) {
  NamePool pool;
  const std::string name(1000, 'n');
  std::vector<const char*> stored;
  for (int i = 0; i < 300; ++i) stored.push_back(AddListfileName(&pool, name.c_str()));
  EXPECT_EQ(pool.chunks.size(), 2u);  // 259 names of 1001 bytes fit one 260,000-byte chunk
  EXPECT_EQ(pool.names.size(), 300u);
  // Compared only after all 300 adds, so a pointer that a later add had made stale would show
  // here.
  for (const char* s : stored) ASSERT_EQ(std::string(s), name);
  EXPECT_EQ(pool.chunks[0].remaining, 260000u - 259 * 1001);
  // 260,000 characters and the terminator need 260,001 bytes, one more than a whole chunk holds,
  // so the name is refused with null.
  EXPECT_EQ(AddListfileName(&pool, std::string(260000, 'x').c_str()), nullptr);
}

TEST(ListfileNames, RebuildMovesEveryEntryIntoTheNewTable) {
  std::vector<std::string> entries = {"one", "two", "three", "Data\\four.bin", "(listfile)"};
  NamedArchive named(entries, "one\ntwo\nthree\nData\\four.bin\n", 8);
  ASSERT_TRUE(RebuildHashTable(&named.archive, 64));
  EXPECT_EQ(named.archive.hashTable.size(), 64u);
  EXPECT_EQ(named.archive.header.hashTableCount, 64u);
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i]);
    // The block index must survive the move. "(listfile)" is looked up too, although the listfile
    // text does not name it.
    EXPECT_EQ(FindBlockIndex(&named.archive, entries[i].c_str()), int64_t(i));
  }
  EXPECT_EQ(named.archive.listfileAcquireCount, 0);  // the rebuild gave its names back
}

TEST(ListfileNames, AFailedRebuildKeepsTheOldTable) {
  struct Case {
    const char* name;
    std::string listfile;
    uint32_t size;
  } cases[] = {
      {"fewer slots than entries", "a\nb\nc\n", 2},
      {"an entry without a name", "a\nb\n", 16},
      {"not a power of two", "a\nb\nc\n", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedArchive named({"a", "b", "c"}, c.listfile, 8);
    // A copy taken before the call, since the rebuild works on the archive's own table.
    const std::vector<HashEntry> before = named.archive.hashTable;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RebuildHashTable(&named.archive, c.size));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(named.archive.hashTable.size(), before.size());
    // Comparing the bytes also catches an entry that was moved or cleared while the size stayed
    // the same.
    EXPECT_EQ(std::memcmp(named.archive.hashTable.data(), before.data(), before.size() * sizeof(HashEntry)), 0);
    EXPECT_EQ(named.archive.header.hashTableCount, 8u);
    EXPECT_EQ(named.archive.listfileAcquireCount, 0);
  }
}

// Up to three quarters full is accepted at first: 12 blocks fit 16 slots, 13 need 32. At 65536
// slots the limit is looser: 65535 blocks still fit, and only 65536 blocks double the table.
TEST(ListfileNames, HashTableSizesFollowTheBlockCount) {
  struct Case {
    uint32_t blocks, slots;
  } cases[] = {{0, 4}, {3, 4}, {12, 16}, {13, 32}, {32767, 65536}, {40000, 65536}, {65535, 65536},
               {65536, 131072}, {70000, 131072}};
  for (const Case& c : cases) EXPECT_EQ(HashTableSizeFor(c.blocks), c.slots) << c.blocks << " blocks";
}

}  // namespace
