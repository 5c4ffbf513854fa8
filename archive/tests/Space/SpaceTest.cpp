// Space accounting: raw-chunk room, reservations and commits, allocation from the free map and the
// used end, and the free map built from blocks that no longer exist.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "Archive/Archive.h"
#include "Space/Space.h"

using namespace Corvanta::Varko;

namespace {

constexpr uint64_t kAllOnes = ~uint64_t(0);

FileEntry Block(uint64_t position, uint64_t storedSize, bool exists) {
  FileEntry e{};
  e.position = position;
  e.storedSize = storedSize;
  e.fileSize = storedSize;
  e.flags = exists ? kFileExists : 0;
  return e;
}

TEST(Space, RoomAddsOneDigestPerStartedChunkAndSaturates) {
  EXPECT_EQ(Room(0, 4096), 0u);
  EXPECT_EQ(Room(100, 0), 100u);
  EXPECT_EQ(Room(4096, 4096), 4096u + 16);
  EXPECT_EQ(Room(4097, 4096), 4097u + 32);
  EXPECT_EQ(Room(kAllOnes - 10, 1), kAllOnes);
}

TEST(Space, SplitRawChunkSizeAcceptsOnlyExactSplits) {
  struct Case {
    int64_t total;
    int32_t chunk;
    bool splits;
    int64_t digests;
  } cases[] = {
      {4112, 4096, true, 16},   // one whole chunk and its digest
      {4113, 4096, false, 32},  // one byte more needs a second digest it lacks room for
      {4128, 4096, false, 32},
      {4129, 4096, true, 32},   // 4097 data bytes in two chunks
      {8224, 4096, true, 32},
      {17, 1, true, 16},        // one data byte, one digest
      {0, 4096, true, 0},
      {-5, 4096, true, 0},
      {100, 0, true, 0},        // no raw chunks: any size is data
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << " with chunks of " << c.chunk);
    int64_t digests = -1;
    EXPECT_EQ(SplitRawChunkSize(c.total, c.chunk, &digests), c.splits);
    EXPECT_EQ(digests, c.digests);
  }
}

class SpaceArchive : public testing::Test {
 protected:
  void SetUp() override {
    archive.header.formatVersion = 1;
    archive.usedEnd = 1000;
  }
  Archive archive;
};

TEST_F(SpaceArchive, ReservationsEndBelowTheFormatsPositionLimit) {
  struct Case {
    uint16_t version;
    uint64_t limit;
  } cases[] = {{0, 0xFFFEFFFF}, {1, 0xFFFFFFFEFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    Archive a;
    a.header.formatVersion = c.version;
    a.usedEnd = 1000;
    a.blockTable.resize(2);
    a.hashTable.resize(4);
    const uint64_t left = c.limit - 1000 - 2 * 58 - 4 * 16;
    EXPECT_FALSE(ReserveSpace(&a, left + 1));
    EXPECT_TRUE(ReserveSpace(&a, left));
    EXPECT_EQ(a.reserved, left);
    EXPECT_FALSE(ReserveSpace(&a, 1));
  }
}

TEST_F(SpaceArchive, ReservationsSaturateInsteadOfWrappingIntoRoom) {
  // A used end from a damaged or huge archive: the room left is 0, not a wrapped huge number.
  archive.usedEnd = kAllOnes - 8;
  EXPECT_FALSE(ReserveSpace(&archive, 1));
  archive.usedEnd = 1000;
  archive.reserved = kAllOnes - 100;
  EXPECT_FALSE(ReserveSpace(&archive, 1));
}

TEST_F(SpaceArchive, ReservationsCountRawChunkDigests) {
  archive.header.rawChunkSize = 4096;
  ASSERT_TRUE(ReserveSpace(&archive, 4097));
  EXPECT_EQ(archive.reserved, 4097u + 32);
}

TEST_F(SpaceArchive, CommitMovesTheUsedEndAndGivesBackNoMoreThanIsReserved) {
  ASSERT_TRUE(ReserveSpace(&archive, 500));
  CommitSpace(&archive, 300, 500);
  EXPECT_EQ(archive.usedEnd, 1300u);
  EXPECT_EQ(archive.reserved, 0u);
  // A second commit of the same file has nothing left to give back.
  CommitSpace(&archive, 0, 500);
  EXPECT_EQ(archive.reserved, 0u);
  EXPECT_EQ(archive.usedEnd, 1300u);
}

// A thread that takes the mutex as soon as it can, and lets it go at once.
class Contender {
 public:
  explicit Contender(Corvanta::Lock::Mutex& mutex)
      : thread_([this, &mutex] {
          mutex.Lock();
          got_ = true;
          mutex.Unlock();
        }) {}
  ~Contender() { thread_.join(); }
  bool GotWithin(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!got_ && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return got_;
  }

 private:
  std::atomic<bool> got_{false};
  std::thread thread_;
};

constexpr std::chrono::milliseconds kHeld{50}, kFree{10000};

TEST_F(SpaceArchive, CommitReleasesOnlyTheClaimOfTheCommittingThread) {
  ClaimSpaceForWriting(&archive);
  {
    Contender contender(archive.spaceMutex);
    EXPECT_FALSE(contender.GotWithin(kHeld));
    CommitSpace(&archive, 0, 0);  // the claim
    EXPECT_TRUE(contender.GotWithin(kFree));
  }
  // A hold this thread takes for something else survives a commit without a claim.
  archive.spaceMutex.Lock();
  CommitSpace(&archive, 0, 0);
  {
    Contender contender(archive.spaceMutex);
    EXPECT_FALSE(contender.GotWithin(kHeld));
    archive.spaceMutex.Unlock();
    EXPECT_TRUE(contender.GotWithin(kFree));
  }
}

TEST_F(SpaceArchive, AllocationTakesAFittingFreeAreaOrTheUsedEnd) {
  archive.blockTable = {Block(100, 50, false), Block(200, 30, false), Block(400, 10, true)};
  archive.freeMap = {{50, 0}, {30, 1}};
  archive.reserved = 100;
  // Exactly the 30-byte area.
  EXPECT_EQ(AllocateArchiveSpace(&archive, 30, true, false), 200u);
  EXPECT_EQ(archive.blockTable[1].storedSize, 0u);
  // Part of the 50-byte area: the rest stays free behind it.
  EXPECT_EQ(AllocateArchiveSpace(&archive, 20, true, false), 100u);
  EXPECT_EQ(archive.blockTable[0].position, 120u);
  EXPECT_EQ(archive.blockTable[0].storedSize, 30u);
  EXPECT_EQ(archive.freeMap, (std::multimap<uint64_t, uint32_t>{{30, 0}}));
  // Too large for any area: appended, and the reservation shrinks.
  EXPECT_EQ(AllocateArchiveSpace(&archive, 40, true, false), 1000u);
  EXPECT_EQ(archive.usedEnd, 1040u);
  EXPECT_EQ(archive.reserved, 60u);
  // Without the free map even a fitting request is appended.
  EXPECT_EQ(AllocateArchiveSpace(&archive, 30, false, false), 1040u);
}

TEST_F(SpaceArchive, AllocationWithRawChunksKeepsTheRestOfAnAreaUsable) {
  archive.header.rawChunkSize = 4096;
  archive.blockTable = {Block(100, 8192, false)};  // room 8224
  archive.freeMap = {{8224, 0}};
  // 4112 bytes of room (4096 stored): the rest, 4112, is one chunk with its digest.
  EXPECT_EQ(AllocateArchiveSpace(&archive, 4096, true, false), 100u);
  EXPECT_EQ(archive.blockTable[0].position, 100u + 4112);
  EXPECT_EQ(archive.blockTable[0].storedSize, 4096u);
  // A rest that cannot be data and digests is not taken from the area.
  archive.blockTable = {Block(100, 8192, false)};
  archive.freeMap = {{8224, 0}};
  archive.usedEnd = 20000;
  EXPECT_EQ(AllocateArchiveSpace(&archive, 8224 - 10, true, true), 20000u);
}

TEST_F(SpaceArchive, TrimGivesBackOnlyTheNewestAllocation) {
  const uint64_t first = AllocateArchiveSpace(&archive, 100, false, true);
  TrimLastAllocation(&archive, first, 100, 60, true);
  EXPECT_EQ(archive.usedEnd, first + 60);
  const uint64_t second = AllocateArchiveSpace(&archive, 100, false, true);
  TrimLastAllocation(&archive, first, 60, 10, true);  // no longer the newest
  EXPECT_EQ(archive.usedEnd, second + 100);
}

TEST_F(SpaceArchive, LayoutStartsAfterTheHeaderAndTheLastExistingBlock) {
  archive.usedEnd = kAllOnes;
  archive.headerOffset = 512;
  archive.blockTable = {Block(2000, 100, true), Block(5000, 300, false), Block(3000, 50, true)};
  InitArchiveLayout(&archive, 44);
  EXPECT_EQ(archive.usedEnd, 3050u);
  EXPECT_EQ(archive.reserved, 0u);
  EXPECT_EQ(archive.freeMap, (std::multimap<uint64_t, uint32_t>{{300, 1}}));
  // Once set, a second layout changes nothing.
  archive.blockTable.push_back(Block(9000, 10, true));
  InitArchiveLayout(&archive, 44);
  EXPECT_EQ(archive.usedEnd, 3050u);

  Archive empty;
  empty.headerOffset = 512;
  InitArchiveLayout(&empty, 208);
  EXPECT_EQ(empty.usedEnd, 512u + 208);
}

struct FreeMapCase {
  const char* name;
  uint32_t chunk;
  std::vector<FileEntry> blocks;
  std::vector<FileEntry> expected;  // positions and stored sizes afterwards
  std::multimap<uint64_t, uint32_t> freeMap;
};

class FreeSpaceMap : public testing::TestWithParam<FreeMapCase> {};

TEST_P(FreeSpaceMap, DescribesEachRunOfFreeBlocksAsOneArea) {
  const FreeMapCase& c = GetParam();
  Archive archive;
  archive.header.rawChunkSize = c.chunk;
  archive.blockTable = c.blocks;
  archive.freeMap = {{1, 99}};  // stale entries go
  RebuildFreeSpaceMap(&archive);
  ASSERT_EQ(archive.blockTable.size(), c.expected.size());
  for (size_t i = 0; i < c.expected.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "block " << i);
    EXPECT_EQ(archive.blockTable[i].position, c.expected[i].position);
    EXPECT_EQ(archive.blockTable[i].storedSize, c.expected[i].storedSize);
  }
  EXPECT_EQ(archive.freeMap, c.freeMap);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FreeSpaceMap,
    testing::Values(
        FreeMapCase{"NeighboursMerge",
                    0,
                    {Block(300, 100, false), Block(100, 200, false), Block(400, 10, true)},
                    {Block(400, 0, false), Block(100, 300, false), Block(400, 10, true)},
                    {{300, 1}}},
        FreeMapCase{"AnExistingBlockSplitsRuns",
                    0,
                    {Block(100, 50, false), Block(150, 50, true), Block(200, 70, false)},
                    {Block(100, 50, false), Block(150, 50, true), Block(200, 70, false)},
                    {{50, 0}, {70, 2}}},
        FreeMapCase{"ARunThatDoesNotSplitGivesUpA16ByteArea",
                    4096,
                    // Rooms 4111 and 17 make 4128: no split into data and digests.
                    {Block(1000, 4095, false), Block(5111, 1, false)},
                    {Block(1000, 4080, false), Block(1000 + 4096, 16, false)},
                    {{32, 1}, {4096, 0}}},
        FreeMapCase{"RawChunkRunsCountTheirDigests",
                    4096,
                    {Block(1000, 4096, false), Block(5112, 4096, false)},
                    {Block(1000, 8192, false), Block(1000 + 8224, 0, false)},
                    {{8224, 0}}},
        FreeMapCase{"NoFreeBlocks", 0, {Block(0, 10, true)}, {Block(0, 10, true)}, {}}),
    [](const testing::TestParamInfo<FreeMapCase>& info) { return std::string(info.param.name); });

}  // namespace
