// Locality of archived files and of logical ranges of their data, with a fake streaming storage.
#include <Corvanta/Archive/StorageHooks.h>
#include <Corvanta/Archive/Test/StorageTesting.h>
#include <Corvanta/Archive/VarkoIO.h>
#include <Corvanta/Test/TempDir.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/FileFixtures.h"
#include "IO/IOHandle.h"
#include "Open/ArchiveFiles.h"
#include "Registry/Registry.h"
#include "Registry/RegistryFixture.h"
#include "Storage/FakeStreaming.h"
#include "TestData.h"

namespace Storage = Corvanta::Storage;
namespace Varko = Corvanta::Varko;
namespace V = System_Varko;
using RegistryTest::OpenTestArchive;
using StorageTest::FakeStorageFile;
using StorageTest::FakeStreaming;

namespace {
constexpr uint32_t kChunk = 16384;

TEST(RawDataPhysicalOffset, AddsSixteenBytesForEveryChunkStarted) {
  ArchiveHandle plain = OpenTestArchive(1);
  ArchiveHandle small = OpenTestArchive(1);
  ArchiveHandle chunked = OpenTestArchive(1);
  Varko::GetArchivePtr(small, false)->header.rawChunkSize = 4096;
  Varko::GetArchivePtr(chunked, false)->header.rawChunkSize = kChunk;
  struct Case {
    const char* name;
    ArchiveHandle archive;
    uint64_t logical, physical;
  } cases[] = {
      {"no raw chunks", plain, 5000, 5000},
      {"nothing", chunked, 0, 0},
      {"one byte", small, 1, 17},
      {"one whole chunk", chunked, kChunk, kChunk + 16},
      {"a byte into the second chunk", chunked, kChunk + 1, kChunk + 1 + 32},
      {"beyond 4 GiB", small, 0x100000000ull, 0x100000000ull + 0x100000 * 16},
      {"too large to count", small, ~uint64_t(0) - 10, ~uint64_t(0)},
      {"invalid handle", plain + 0x100, 5000, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Storage::GetRawDataPhysicalOffset(c.logical, c.archive), c.physical);
  }
  for (ArchiveHandle h : {plain, small, chunked}) EXPECT_TRUE(SFileCloseArchive(h));
}

// An archive on disk with raw-chunk digests of 16 KiB and one stored file of three and a half
// chunks.
class LocalArchive : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    ArchiveFileHandle* file = nullptr;
    ASSERT_TRUE(V::OpenDiskFileIO(Path().c_str(), V::kOpenFileRead, &file));
    SFileCreateParams params;
    SFileInitCreateParams(&params);
    params.rawChunkSize = kChunk;
    ASSERT_TRUE(SFileCreateArchive(file, Path().c_str(), 0, 0, &archive, &params));
    ASSERT_TRUE(V::ReleaseIOHandle(&file));
    ASSERT_TRUE(FilesTest::WriteWhole(archive, "plain.bin", data, 0));
    ASSERT_TRUE(SFileCloseArchive(archive));
    ASSERT_TRUE(SFileOpenArchive(Path().c_str(), 0, 0, &archive));
    ASSERT_TRUE(SFileGetFileEntry(archive, "plain.bin", nullptr, 0, nullptr, nullptr, &entry));
  }
  void TearDown() override { EXPECT_TRUE(SFileCloseArchive(archive)); }
  std::string Path() const { return temp.Join("local.vrk"); }
  Corvanta::File::Handle* Core() const { return ArchiveFiles::ArchiveOf(archive)->io->io->coreFile; }
  uint64_t At() const { return ArchiveFiles::ArchiveOf(archive)->io->io->baseOffset + entry.position; }

  const ArchiveTest::Bytes data = ArchiveTest::Make(ArchiveTest::Kind::Random, 3 * kChunk + kChunk / 2, 3);
  ArchiveHandle archive = 0;
  FileEntry entry{};
};

// With streaming off every file is local; a name that is not there cannot be walked. Streamed,
// the file's data and its digest table are asked.
TEST_F(LocalArchive, AnArchivedFileIsLocalWithItsDigests) {
  EXPECT_EQ(Storage::IsArchivedFileLocal(archive, "plain.bin"), 1);
  EXPECT_EQ(Storage::IsArchivedFileLocal(archive, "missing.bin"), -1);
  EXPECT_EQ(Storage::IsArchivedFileLocal(archive, nullptr), -1);
  FakeStreaming streaming;
  FakeStorageFile* storage = streaming.Track(Core(), true);
  EXPECT_EQ(Storage::IsArchivedFileLocal(archive, "plain.bin"), 1);
  ASSERT_EQ(storage->asked.size(), 1u);
  EXPECT_EQ(storage->asked[0], std::make_pair(At(), uint64_t(data.size() + 4 * 16)));
  storage->absent.emplace_back(At() + data.size() + 40, At() + data.size() + 41);  // a digest
  EXPECT_EQ(Storage::IsArchivedFileLocal(archive, "plain.bin"), 0);
  EXPECT_EQ(Storage::IsArchivedFileLocal(archive, "missing.bin"), -1);
  EXPECT_EQ(streaming.Outstanding(), 0);
}

// A delta file is local when each link of its chain is; a chain that comes round again is not
// walkable.
std::vector<Storage::ArchivedFileExtent> chain;
size_t link = 0;
bool wrap = false;  // the chain goes round and round
int32_t FollowChain(Storage::ArchivedFileExtent* extent, const char*) {
  if (link >= 1000 || (!wrap && link >= chain.size())) return 2;  // 1000: the walk ran away
  *extent = chain[link++ % chain.size()];
  return 1;
}

TEST_F(LocalArchive, ADeltaChainIsLocalLinkByLink) {
  Storage::ArchivedFileExtent real;
  ASSERT_TRUE(Storage::GetArchivedFileExtent(archive, "plain.bin", nullptr, 0, &real));
  EXPECT_EQ(real.entry.position, entry.position);
  EXPECT_EQ(real.coreFile, Core());
  // The file itself becomes a delta file through its entry; its bases are the test's.
  Varko::Archive* object = ArchiveFiles::ArchiveOf(archive);
  FileEntry& stored = object->blockTable[0].fileSize == entry.fileSize ? object->blockTable[0] : object->blockTable[1];
  stored.flags |= kFileDelta;
  Storage::ArchivedFileExtent base = real, older = real, other = real;
  base.entry.md5[0] ^= 1;
  base.entry.position += 100;
  older.entry.md5[0] ^= 2;
  older.entry.flags &= ~kFileDelta;
  older.entry.deltaFlag = 0;
  base.entry.flags |= kFileDelta;
  base.entry.deltaFlag = 1;
  other = base;
  other.entry.md5[0] ^= 4;

  FakeStreaming streaming;
  FakeStorageFile* storage = streaming.Track(Core(), true);
  Storage::Testing::SetBaseFinder(FollowChain);
  struct Case {
    const char* name;
    std::vector<Storage::ArchivedFileExtent> links;
    bool absentBase;
    bool cycle;
    int32_t local;
    size_t asked;  // bases asked for
  } cases[] = {
      {"a chain of two", {base, older}, false, false, 1, 2},
      {"the base's range not on disk", {base, older}, true, false, 0, 1},
      {"no base found", {base}, false, false, -1, 1},
      {"a cycle of two bases", {base, other}, false, true, -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chain = c.links;
    link = 0;
    wrap = c.cycle;
    storage->absent.clear();
    if (c.absentBase) storage->absent.emplace_back(At() + data.size() + 100, At() + data.size() + 101);
    EXPECT_EQ(Storage::IsArchivedFileLocal(archive, "plain.bin"), c.local);
    EXPECT_EQ(link, c.asked);
  }
  Storage::Testing::SetBaseFinder(nullptr);
  stored.flags &= ~kFileDelta;
}

// A source whose facts the test sets; the storage of its core file records what it is asked.
class FakeSource final : public Storage::LocalityHelper::Source {
 public:
  bool mapFails = false;
  bool hasArchiveFile = true;
  Corvanta::File::Handle* core = nullptr;
  uint32_t chunk = kChunk;
  int* maps = nullptr;
  bool MapToPhysical(uint64_t*, uint64_t*) override {
    ++*maps;
    return !mapFails;
  }
  const char* GetName() override { return "fake.bin"; }
  ArchiveHandle GetArchiveHandle() override { return 0; }
  ArchiveFileHandle* GetIOHandle() override { return nullptr; }
  void GetFileFacts(Storage::ArchivedFileExtent* out) override { *out = {}; }
  Corvanta::File::Handle* GetArchiveCoreHandle(uint64_t* base) override {
    *base = 0;
    return hasArchiveFile ? core : nullptr;
  }
  Corvanta::File::Handle* GetCoreHandle(uint64_t* base) override {
    *base = 0;
    return core;
  }
  uint32_t GetRawChunkSize() override { return chunk; }
};

Corvanta::File::Handle fakeCore;

TEST(LocalityHelper, TheDecisionTakesItsStepsInOrder) {
  FakeStreaming streaming;
  FakeStorageFile* storage = streaming.Track(&fakeCore, true);
  using Range = std::pair<uint64_t, uint64_t>;
  const uint64_t position = 1000, stored = 100000;
  struct Case {
    const char* name;
    uint32_t flags;
    uint64_t fileSize, offset, length;
    bool mapFails, hasArchiveFile;
    bool local;
    int maps;
    std::vector<Range> asked;
  } cases[] = {
      {"a delta file is asked whole (and cannot be walked here)", kFileDelta, stored, 16384, 10, false, true, false, 0, {}},
      {"the whole file of a loose file", 0, 5000, 0, 5000, false, false, true, 0, {{0, 5000}}},
      {"a compressed range that cannot be mapped", kFileCompress, stored, 500, 10, true, true, false, 1, {}},
      {"a range past the end", 0, stored, stored, 10, false, true, true, 0, {}},
      {"a range ending at the stored end takes the digest table along", 0, stored, 60000, 40000, false, true, true, 0,
       {{position + 60000, 40000 + 7 * 16}}},
      {"a range across a chunk boundary asks both chunks' digests", 0, stored, 16000, 1000, false, true, true, 0,
       {{position + stored, 32}, {position + 16000, 1000}}},
      {"a range cut at the end of the file", 0, stored - 10, stored - 20, 100, false, true, true, 0,
       {{position + stored + 6 * 16, 16}, {position + stored - 20, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileEntry entry{};
    entry.position = position;
    entry.storedSize = stored;
    entry.fileSize = c.fileSize;
    entry.flags = c.flags | kFileExists;
    int maps = 0;
    auto source = std::make_unique<FakeSource>();
    source->mapFails = c.mapFails;
    source->hasArchiveFile = c.hasArchiveFile;
    source->core = &fakeCore;
    source->maps = &maps;
    storage->asked.clear();
    Storage::IsLogicalLocalHelper helper(std::move(source), entry, c.offset, c.length);
    EXPECT_EQ(helper.IsLocal(), c.local);
    EXPECT_EQ(maps, c.maps);
    EXPECT_EQ(storage->asked, c.asked);
  }
  EXPECT_EQ(streaming.Outstanding(), 0);
}

// A 10000-byte disk file opened through the IO stack: its ranges ask the storage of its file.
struct DiskFile {
  Corvanta::Test::TempDir temp;
  ArchiveFileHandle* cell = nullptr;
  DiskFile() {
    std::string path = temp.WriteFile("archive.vrk", std::string(10000, 'v'));
    EXPECT_TRUE(V::OpenFileIO(path.c_str(), V::kOpenFileRead, nullptr, &cell));
  }
  ~DiskFile() { EXPECT_TRUE(V::ReleaseIOHandle(&cell)); }
  Corvanta::File::Handle* Core() const { return cell->io->coreFile; }
};

TEST(LocalityHelper, RangesOfAStreamedDiskFileAskItsStorage) {
  DiskFile disk;
  EXPECT_TRUE(Storage::IsLogicalRangeLocal(disk.cell, 5000, 10));  // streaming off
  EXPECT_TRUE(Storage::IsLogicalRangeLocal(nullptr, 5000, 10));
  FakeStreaming streaming;
  EXPECT_TRUE(Storage::IsLogicalRangeLocal(disk.cell, 5000, 10));  // not a streamed file
  FakeStorageFile* storage = streaming.Track(disk.Core(), true);
  storage->absent.emplace_back(4096, 8192);
  disk.cell->io->baseOffset = 0;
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
      {"the whole file", 0, 10000, false},
      {"empty range", 5000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Storage::IsLogicalRangeLocal(disk.cell, c.offset, c.length), c.local);
  }
  storage->asked.clear();
  EXPECT_TRUE(Storage::IsLogicalRangeLocal(disk.cell, 9000, 5000));
  ASSERT_EQ(storage->asked.size(), 1u);
  EXPECT_EQ(storage->asked[0], std::make_pair(uint64_t(9000), uint64_t(1000)));
  // Archive positions start at the handle's base offset in the file.
  disk.cell->io->baseOffset = 4096;
  storage->asked.clear();
  EXPECT_FALSE(Storage::IsLogicalRangeLocal(disk.cell, 100, 10));
  ASSERT_EQ(storage->asked.size(), 1u);
  EXPECT_EQ(storage->asked[0].first, 4196u);
  disk.cell->io->baseOffset = 0;
  EXPECT_EQ(streaming.Outstanding(), 0);
}

}  // namespace
