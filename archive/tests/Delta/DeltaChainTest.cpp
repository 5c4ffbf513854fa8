// Delta files read through their patch chains: three archives holding a base file, a patch against
// it and a patch against that; whole and partial reads, the applied buffer, the lock layer across
// the move to the delta stack, chains that cannot be completed and applications that fail.
#include <gtest/gtest.h>

#include <thread>

#include "Delta/DeltaFixtures.h"
#include "Handlers/ErrorHandler.h"
#include "RawMD5/RawChunkFixtures.h"

namespace {

using namespace DeltaTest;
using FilesTest::ArchiveSpec;
using FilesTest::ReadWhole;
using FilesTest::RecordedSince;
using FilesTest::TestArchive;
using FilesTest::WriteWhole;

// How the archives store their files.
struct Layout {
  const char* name;
  uint32_t flags;         // of every file written
  uint32_t rawChunkSize;  // of every archive
};

std::string LayoutName(const ::testing::TestParamInfo<Layout>& info) { return info.param.name; }

class DeltaChain : public ::testing::TestWithParam<Layout> {
 protected:
  uint32_t Flags() const { return GetParam().flags; }

  // The base file below, a patch against it in the middle, a patch against that on top.
  void Build() {
    ASSERT_TRUE(WriteWhole(base.handle, kName, versions.v1, Flags()));
    ASSERT_TRUE(WriteDelta(middle.handle, PatchOf(versions.v1, versions.v2), Flags()));
    ASSERT_TRUE(WriteDelta(top.handle, topPatch, Flags()));
  }

  Versions versions;
  Bytes topPatch = PatchOf(versions.v2, versions.v3);
  TestArchive base{ArchiveSpec{.priority = 1, .rawChunkSize = GetParam().rawChunkSize}};
  TestArchive middle{ArchiveSpec{.priority = 2, .rawChunkSize = GetParam().rawChunkSize}};
  TestArchive top{ArchiveSpec{.priority = 3, .rawChunkSize = GetParam().rawChunkSize}};
};

TEST_P(DeltaChain, ReadsAsThePatchedFileWholeAndInPieces) {
  Build();
  const FileEntry entry = top.Entry(0);
  EXPECT_EQ(entry.fileSize, versions.v3.size());
  EXPECT_EQ(Bytes(entry.md5, entry.md5 + 16), Md5(versions.v3));
  EXPECT_EQ(entry.deltaFlag, 1);
  EXPECT_EQ(entry.flags & (kFileDelta | kFileExists), kFileDelta | kFileExists);

  // Every archive reads as its own version; all archives together as the newest.
  EXPECT_EQ(ReadWhole(base.handle, kName), versions.v1);
  EXPECT_EQ(ReadWhole(middle.handle, kName), versions.v2);
  const Bytes whole = ReadWhole(0, kName);
  EXPECT_EQ(Md5(whole), Md5(versions.v3));

  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(top.handle, kName, 0, &cell), kFileResultArchived);
  Bytes all(versions.v3.size());
  uint32_t count = 0;
  ASSERT_TRUE(SFileReadFile(cell, all.data(), uint32_t(all.size()), &count));
  EXPECT_EQ(all, versions.v3);
  EXPECT_EQ(System_Varko::DeltaStateOf(cell->io)->appliedBuffer, nullptr) << "a whole read keeps no copy";
  EXPECT_EQ(ReadInPieces(cell, 1000), versions.v3);
  EXPECT_NE(System_Varko::DeltaStateOf(cell->io)->appliedBuffer, nullptr);
  EXPECT_EQ(ReadInPieces(cell, 4096), versions.v3);
  EXPECT_EQ(RawChunkTest::RawHandleOf(cell) != nullptr, GetParam().rawChunkSize > 0)
      << "the patch data is read through the raw-chunk checks";
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST_P(DeltaChain, AReadAtTheEndOfThePatchedFileReadsNothing) {
  Build();
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(top.handle, kName, 0, &cell), kFileResultArchived);
  uint8_t byte = 0;
  uint32_t count = 1;
  EXPECT_TRUE(System_Varko::IOHandleRead(cell, &byte, versions.v3.size(), 1, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(System_Varko::IOHandleRead(cell, &byte, versions.v3.size() + 1, 1, &count));
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST_P(DeltaChain, TheLockLayerStaysOutermostWhenTheHandleMovesToTheDeltaStack) {
  Build();
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(top.handle, kName, kOpenLock, &cell), kFileResultArchived);
  const Corvanta::Lock::Mutex* mutex = cell->io->lockMutex;
  ASSERT_NE(mutex, nullptr);
  // Two threads share the handle from its first read on: one of them reads the metadata block and
  // moves the handle while the other waits for the lock.
  Bytes first(versions.v3.size()), second(versions.v3.size());
  std::thread other([&] { first = ReadInPieces(cell, 700); });
  second = ReadInPieces(cell, 1300);
  other.join();
  EXPECT_EQ(first, versions.v3);
  EXPECT_EQ(second, versions.v3);
  uint32_t layers = 0;
  ASSERT_TRUE(System_Varko::GetIOStackFlags(cell->io->stack, &layers));
  EXPECT_EQ(layers, System_Varko::kLayerArchivedFile | System_Varko::kLayerDelta | System_Varko::kLayerLock);
  EXPECT_EQ(cell->io->lockMutex, mutex);
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST_P(DeltaChain, AFailedApplicationKeepsNothingAndTheNextReadAppliesAgain) {
  Build();
  // The base file's stored bytes lie in the device as written (uncompressed for the plain chain).
  const uint64_t at = base.Entry(0).position + base.Entry(0).storedSize / 2;
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(top.handle, kName, 0, &cell), kFileResultArchived);
  base.device.bytes[at] ^= 0x5A;
  const int32_t since = ArchiveTest::NewestIndex();
  uint8_t piece[100];
  uint32_t count = 0;
  EXPECT_FALSE(System_Varko::IOHandleRead(cell, piece, 50, sizeof piece, &count));
  EXPECT_TRUE(RecordedSince(since, "PatchIntoAppliedBuffer error", Corvanta::Error::kArchiveCorrupt));
  EXPECT_EQ(System_Varko::DeltaStateOf(cell->io)->appliedBuffer, nullptr);
  base.device.bytes[at] ^= 0x5A;
  EXPECT_EQ(ReadInPieces(cell, 100), versions.v3);
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST_P(DeltaChain, KeepsTheHandlersItsOpenFlagsChose) {
  Build();
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(top.handle, kName, kOpenStandaloneRepair, &cell), kFileResultArchived);
  EXPECT_EQ(ReadInPieces(cell, 3000), versions.v3);
  EXPECT_NE(dynamic_cast<Corvanta::Varko::VrkStandaloneRepairErrorHandler*>(cell->io->errorHandler), nullptr);
  EXPECT_TRUE(SFileCloseFile(cell));
}

INSTANTIATE_TEST_SUITE_P(Layouts, DeltaChain,
                         ::testing::Values(Layout{"Plain", 0, 0}, Layout{"Sectors", kFileCompress, 0},
                                           Layout{"RawChunks", 0, 1024},
                                           Layout{"SectorsRawChunks", kFileCompress, 1024}),
                         LayoutName);

TEST(DeltaChainGaps, AnIncompleteChainIsNeverRepaired) {
  struct Case {
    const char* name;
    bool middleOpen;  // the archive of the patch against the base (the base's archive is closed)
    bool neutral;     // the file's own open failed: it is left on the neutral stack, without its archive
    const char* log;
  } cases[] = {
      {"no older version", false, true, "Repair of Data\\levels.txt: failed due to incomplete patch chain.\n"},
      {"no base under the older version", true, false,
       "Repair of test3.vrk # Data\\levels.txt: failed due to incomplete patch chain.\n"},
  };
  const Versions versions;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawChunkTest::RepairLog logs;
    TestArchive base{ArchiveSpec{.priority = 1}};
    TestArchive middle{ArchiveSpec{.priority = 2}};
    TestArchive top{ArchiveSpec{.priority = 3}};
    ASSERT_TRUE(WriteWhole(base.handle, kName, versions.v1, 0));
    ASSERT_TRUE(WriteDelta(middle.handle, PatchOf(versions.v1, versions.v2)));
    ASSERT_TRUE(WriteDelta(top.handle, PatchOf(versions.v2, versions.v3)));
    base.Close();
    if (!c.middleOpen) middle.Close();

    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(top.handle, kName, 0, &cell), kFileResultArchived);
    const int32_t since = ArchiveTest::NewestIndex();
    Bytes bytes(versions.v3.size());
    uint32_t count = 0;
    EXPECT_FALSE(SFileReadFile(cell, bytes.data(), uint32_t(bytes.size()), &count));
    EXPECT_TRUE(RecordedSince(since, "OpenSrcFile - fail to open", Corvanta::Error::kArchiveFileInvalid));
    EXPECT_EQ(cell->io->repairable, 0);
    EXPECT_EQ(SFileGetFileSize(cell) == ~uint64_t(0), c.neutral);
    EXPECT_TRUE(SFileCloseFile(cell));  // a neutral stack has nothing left to close
    EXPECT_EQ(logs.Entries(), std::vector<std::string>{c.log});
  }
}

}  // namespace
