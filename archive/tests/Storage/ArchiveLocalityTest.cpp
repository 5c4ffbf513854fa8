// Locality of archives and of ranges of their IO handles, with a fake streaming storage.
#include <Corvanta/Archive/StorageHooks.h>
#include <Corvanta/Test/TempDir.h>
#include <Corvanta/Archive/VarkoIO.h>
#include <gtest/gtest.h>

#include <string>

#include "IO/IOHandle.h"
#include "Registry/Registry.h"
#include "Registry/RegistryFixture.h"
#include "Storage/FakeStreaming.h"

namespace Storage = Corvanta::Storage;
namespace Varko = Corvanta::Varko;
namespace V = System_Varko;
using RegistryTest::OpenTestArchive;
using StorageTest::FakeStorageFile;
using StorageTest::FakeStreaming;

namespace {
// A 10000-byte disk file opened through the IO stack.
struct DiskFile {
  // Destroyed after the destructor body has run, so the file is released before its directory goes
  // away.
  Corvanta::Test::TempDir temp;
  ArchiveFileHandle* cell = nullptr;
  DiskFile() {
    std::string path = temp.WriteFile("archive.vrk", std::string(10000, 'v'));
    EXPECT_TRUE(V::OpenFileIO(path.c_str(), V::kOpenFileRead, nullptr, &cell));
  }
  ~DiskFile() { EXPECT_TRUE(V::ReleaseIOHandle(&cell)); }
  // The handle that FakeStreaming uses as its key; tracking has to name this one, not the cell
  // around it.
  Corvanta::File::Handle* Core() const { return cell->io->coreFile; }
};
}  // namespace

// The result is the logical offset plus 16 for each 4096-byte chunk begun: 4097 begins two, giving
// 4097 + 32 = 4129. A sum that does not fit in 64 bits stays at the maximum instead of wrapping,
// and an unknown handle returns the offset unchanged.
TEST(RawDataPhysicalOffset, AddsSixteenBytesForEveryChunkStarted) {
  ArchiveHandle plain = OpenTestArchive(1);
  ArchiveHandle chunked = OpenTestArchive(1);
  // Set straight in the open archive's header; `plain` keeps its own, so the two differ in nothing
  // else.
  Varko::GetArchivePtr(chunked, false)->header.rawChunkSize = 4096;
  struct Case {
    const char* name;
    ArchiveHandle archive;
    uint64_t logical, physical;
  } cases[] = {
      {"no raw chunks", plain, 5000, 5000},
      {"nothing", chunked, 0, 0},
      {"one byte", chunked, 1, 17},
      {"one whole chunk", chunked, 4096, 4112},
      {"a byte into the second chunk", chunked, 4097, 4129},
      {"beyond 4 GiB", chunked, 0x100000000ull, 0x100000000ull + 0x100000 * 16},
      {"too large to count", chunked, ~uint64_t(0) - 10, ~uint64_t(0)},
      {"invalid handle", plain + 0x100, 5000, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Storage::GetRawDataPhysicalOffset(c.logical, c.archive), c.physical);
  }
  EXPECT_TRUE(SFileCloseArchive(plain));
  EXPECT_TRUE(SFileCloseArchive(chunked));
}

TEST(ArchivedFileLocality, StreamingOffOrAPlainArchiveFileHoldsEveryFile) {
  DiskFile disk;
  ArchiveFileHandle* file = nullptr;
  // A second reference for the archive, so that `disk` still has its own to release at the end.
  V::IOHandleCopyRef(&file, disk.cell);
  ArchiveHandle archive = OpenTestArchive(1, "archive.vrk", file);
  EXPECT_EQ(Storage::IsArchivedFileLocal(archive, "(attributes)"), 1);
  EXPECT_EQ(Storage::IsArchivedFileLocal(archive, nullptr), -1);
  EXPECT_EQ(Storage::IsArchivedFileLocal(archive + 0x100, "(attributes)"), -1);
  {
    // The inner scope puts the previous hooks back before the archive is closed.
    FakeStreaming streaming;
    EXPECT_EQ(Storage::IsArchivedFileLocal(archive, "(attributes)"), 1);  // its file is not streamed
    // No range is marked absent, yet the answer turns from 1 to -1: being a streamed file is
    // enough.
    streaming.Track(disk.Core(), true);
    EXPECT_EQ(Storage::IsArchivedFileLocal(archive, "(attributes)"), -1);
    // The reference taken to find that out must be returned on this path too.
    EXPECT_EQ(streaming.Outstanding(), 0);
  }
  EXPECT_TRUE(SFileCloseArchive(archive));
}

TEST(LocalityHelper, RangesOfAStreamedFileAskTheStorage) {
  DiskFile disk;
  // Made while streaming is off and used again after the hooks are installed, so each call has to
  // look at the current hooks.
  Storage::IsLogicalLocalHelper helper{Storage::LocalityHelper::HSFileSource(disk.cell)};
  EXPECT_TRUE(helper.IsLocal(5000, 10));  // streaming off

  FakeStreaming streaming;
  EXPECT_TRUE(helper.IsLocal(5000, 10));  // not a streamed file
  FakeStorageFile* storage = streaming.Track(disk.Core(), true);
  // Absent is [4096, 8192) of the 10000 bytes; the end is exclusive, so a range starting at 8192
  // is present.
  storage->absent.emplace_back(4096, 8192);
  // With base 0 the offsets in the table are offsets in the file.
  disk.cell->io->baseOffset = 0;

  // The range 4000 + 200 ends at 4200, past 4096, so a partly absent range is not local. Bytes
  // past the end count as local, since there is nothing to fetch.
  struct Case {
    const char* name;
    uint64_t offset, length;
    bool local;
  } cases[] = {
      {"present head", 0, 4096, true},
      {"absent middle", 5000, 10, false},
      {"range reaching into the absent part", 4000, 200, false},
      {"present tail", 8192, 1808, true},
      {"range running past the end, present part", 9000, 5000, true},
      {"past the end", 20000, 10, true},
      {"the whole file", 0, 10000, true},
      {"empty range", 5000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(helper.IsLocal(c.offset, c.length), c.local);
  }
  // The storage was asked about the file's own bytes, cut at its end.
  storage->asked.clear();
  EXPECT_TRUE(helper.IsLocal(9000, 5000));
  // The loop above has filled `asked`, hence the clear; 9000 + 5000 is cut to the 1000 bytes left
  // before 10000.
  ASSERT_EQ(storage->asked.size(), 1u);
  EXPECT_EQ(storage->asked[0], std::make_pair(uint64_t(9000), uint64_t(1000)));

  // Archive positions start at the handle's base offset in the file.
  disk.cell->io->baseOffset = 4096;
  storage->asked.clear();
  // Position 100 would be present by itself, but 4096 + 100 = 4196 lies in the absent part.
  EXPECT_FALSE(helper.IsLocal(100, 10));
  ASSERT_EQ(storage->asked.size(), 1u);
  EXPECT_EQ(storage->asked[0].first, 4196u);
  disk.cell->io->baseOffset = 0;
  EXPECT_EQ(streaming.Outstanding(), 0);
}
