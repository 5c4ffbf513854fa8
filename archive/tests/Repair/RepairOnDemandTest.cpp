// Repairs of damaged archived files: which error handler a file gets, chunks and ranges fetched
// again through a fake streaming storage, and damaged copies purged from cache archives in favour
// of an identical copy further down (never another version of the file).
#include <gtest/gtest.h>

#include <cctype>
#include <typeinfo>

#include "Handlers/ErrorHandler.h"
#include "IO/IOStack.h"
#include "RawMD5/RawChunkFixtures.h"
#include "Registry/Registry.h"
#include "Storage/FakeStreaming.h"

namespace {

using namespace RawChunkTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;
using Corvanta::Varko::VrkErrorHandler;
using Corvanta::Varko::VrkRepairOnDemandErrorHandler;
using Corvanta::Varko::VrkStandaloneRepairErrorHandler;
using StorageTest::FakeStorageFile;
using StorageTest::FakeStreaming;
namespace E = Corvanta::Error;
namespace V = System_Varko;

constexpr uint32_t kChunk = 4096;
constexpr uint64_t kHeaderOffset = 1024;  // archive positions start here in the file

FilesTest::ArchiveSpec Spec(uint32_t chunk, uint32_t priority = 0, bool writable = true) {
  FilesTest::ArchiveSpec spec;
  spec.rawChunkSize = chunk;
  spec.priority = priority;
  spec.writable = writable;
  spec.headerOffset = kHeaderOffset;
  return spec;
}

// Sets the library-wide switch that disables repair on demand while it lives.
class RepairOnDemandOff {
 public:
  explicit RepairOnDemandOff(bool off) : off_(off) { Set(off); }
  ~RepairOnDemandOff() { Set(false); }

 private:
  void Set(bool off) {
    Corvanta::Varko::GetRegistry()->switches[Corvanta::Varko::kSwitchRepairOnDemandDisabled] = off;
  }
  bool off_;
};

TEST(ErrorHandlerChoice, FollowsTheOpenFlagsTheRawChunksAndTheSwitch) {
  struct Case {
    const char* name;
    uint32_t chunk;
    uint32_t flags;
    bool repairOff;
    const std::type_info* file;
    const std::type_info* raw;  // the raw-MD5 handle's; null: the file has none
  } cases[] = {
      {"no raw chunks", 0, 0, false, &typeid(VrkErrorHandler), nullptr},
      {"no raw chunks, stand-alone repair", 0, kOpenStandaloneRepair, false, &typeid(VrkStandaloneRepairErrorHandler),
       nullptr},
      {"raw chunks", kChunk, 0, false, &typeid(VrkRepairOnDemandErrorHandler), &typeid(VrkRepairOnDemandErrorHandler)},
      {"raw chunks, stand-alone repair", kChunk, kOpenStandaloneRepair, false,
       &typeid(VrkStandaloneRepairErrorHandler), &typeid(VrkRepairOnDemandErrorHandler)},
      {"raw chunks, repair on demand disabled", kChunk, 0, true, &typeid(VrkErrorHandler), &typeid(VrkErrorHandler)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RepairOnDemandOff off(c.repairOff);
    TestArchive archive(Spec(c.chunk));
    AddPlain(archive, "data.bin", Make(Kind::Random, 100, 1));
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(archive.handle, "data.bin", c.flags, &cell), kFileResultArchived);
    EXPECT_EQ(typeid(*cell->io->errorHandler), *c.file);
    V::IOHandle* raw = RawHandleOf(cell);
    if (c.raw) {
      ASSERT_NE(raw, nullptr);
      EXPECT_EQ(typeid(*raw->errorHandler), *c.raw);
    } else {
      EXPECT_EQ(raw, nullptr);
    }
    EXPECT_TRUE(SFileCloseFile(cell));
  }
}

TEST(ErrorHandlerChoice, TheDefaultHandlerRefusesAndLogsNothing) {
  const Bytes content = Make(Kind::Random, 3 * kChunk, 2);
  const FilesTest::Sectored sectored = FilesTest::BuildSectored(content, {.compress = false, .checksums = true});
  TestArchive archive(Spec(0));
  Bytes stored = sectored.stored;
  stored[sectored.table[1] + 10] ^= 0x5A;
  archive.AddEntry("data.bin", stored, content.size(), kFileExists | kFileCompress);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "data.bin", 0, &cell), kFileResultArchived);
  RepairLog log;
  const int32_t since = ArchiveTest::NewestIndex();
  Bytes bytes(content.size());
  uint32_t count = 0;
  EXPECT_FALSE(V::IOHandleRead(cell, bytes.data(), 0, uint32_t(bytes.size()), &count));
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_TRUE(FilesTest::RecordedSince(since, "'HandleReadVRKFileError' error handler disabled for 'test0.vrk # data.bin'.",
                                       E::kArchiveIoFailed));
  EXPECT_TRUE(SFileCloseFile(cell));
}

// An archive whose file the fake storage streams; a range it is told to forget is fetched again
// from the archive's bytes as they were before the test damaged them.
class StreamedArchive {
 public:
  explicit StreamedArchive(uint32_t chunk) : archive(Spec(chunk)) {}
  ~StreamedArchive() { archive.object->io->io->coreFile = nullptr; }

  // Starts streaming with the current bytes as the clean copy.
  FakeStorageFile* Stream(bool withCleanCopy = true) {
    archive.object->io->io->coreFile = &core_;  // the hooks only compare it
    FakeStorageFile* storage = streaming.Track(&core_, true);
    if (withCleanCopy) storage->ServeFrom(archive.device.bytes, &archive.device.bytes);
    return storage;
  }
  void Damage(uint64_t at) { archive.device.bytes[kHeaderOffset + at] ^= 0x44; }

  TestArchive archive;
  FakeStreaming streaming;

 private:
  Corvanta::File::Handle core_;
};

TEST(RepairOnDemand, DamagedChunksAndDigestsAreFetchedAgainWhereTheyLie) {
  const Bytes content = Make(Kind::Random, 3 * kChunk + kChunk / 2, 3);
  const uint64_t size = content.size();
  struct Case {
    const char* name;
    uint64_t offset;
    uint32_t length;
    std::vector<uint64_t> damaged;  // offsets in the stored data and its digest table
    std::vector<uint64_t> chunks;   // the chunks repaired
  } cases[] = {
      {"whole file, a data byte and a digest byte", 0, uint32_t(size), {kChunk + 7, size + 3 * 16 + 1}, {1, 3}},
      {"head and tail partial, inside and outside the read", 1000, 9000, {500, 1500, 9500, 11000}, {0, 2}},
      {"one byte", 2 * kChunk + 10, 1, {2 * kChunk + 3000}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamedArchive streamed(kChunk);
    const FileEntry entry = AddPlain(streamed.archive, "data.bin", content);
    FakeStorageFile* storage = streamed.Stream();
    for (uint64_t at : c.damaged) streamed.Damage(entry.position + at);
    RepairLog log;
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(streamed.archive.handle, "data.bin", 0, &cell), kFileResultArchived);
    Bytes bytes;
    EXPECT_TRUE(ReadRange(cell, c.offset, c.length, &bytes));
    EXPECT_EQ(bytes, Slice(content, c.offset, c.length));
    EXPECT_TRUE(SFileCloseFile(cell));

    std::vector<std::pair<uint64_t, uint64_t>> marked;
    for (uint64_t chunk : c.chunks) {
      const uint64_t at = kHeaderOffset + entry.position;
      marked.emplace_back(at + chunk * kChunk, std::min<uint64_t>(kChunk, size - chunk * kChunk));
      marked.emplace_back(at + size + chunk * 16, 16);
      EXPECT_EQ(log.Count("Detected corruption in test0.vrk # data.bin for MD5 block #" + std::to_string(chunk)), 1u);
    }
    EXPECT_EQ(storage->marked, marked);
    EXPECT_EQ(log.Count("Succeeded to re-read MD5"), c.chunks.size());
    EXPECT_EQ(log.Count("Repair of data.bin"), 0u);  // no repair of the whole file was needed
    EXPECT_EQ(streamed.streaming.Outstanding(), 0);
  }
}

TEST(RepairOnDemand, AChunkThatStaysDamagedHasThreeAttempts) {
  const Bytes content = Make(Kind::Random, 2 * kChunk, 4);
  struct Case {
    const char* name;
    bool refuse;              // the storage refuses to forget the range
    size_t markedPerAttempt;  // ranges forgotten in each attempt
  } cases[] = {{"the storage refuses", true, 0}, {"the copy fetched is damaged too", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamedArchive streamed(kChunk);
    const FileEntry entry = AddPlain(streamed.archive, "data.bin", content);
    streamed.Damage(entry.position + kChunk + 1);
    FakeStorageFile* storage = streamed.Stream();  // its clean copy has the damage
    storage->refuseMarking = c.refuse;
    RepairLog log;
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(streamed.archive.handle, "data.bin", 0, &cell), kFileResultArchived);
    const int32_t since = ArchiveTest::NewestIndex();
    Bytes bytes(content.size());
    uint32_t count = 0;
    EXPECT_FALSE(V::IOHandleRead(cell, bytes.data(), 0, uint32_t(bytes.size()), &count));
    EXPECT_EQ(log.Count("Detected corruption in test0.vrk # data.bin for MD5 block #1"), 3u);
    EXPECT_EQ(CountRecordedSince(since, "ValidateBlock fail 1 4096", E::kArchiveFileInvalid), 3u);
    EXPECT_EQ(storage->marked.size(), 3 * c.markedPerAttempt);
    EXPECT_TRUE(SFileCloseFile(cell));
  }
}

TEST(RepairOnDemand, SFileRepairFetchesTheStoredDataAndItsDigestsAgain) {
  const Bytes content = Make(Kind::Random, 3 * kChunk + kChunk / 2, 5);
  StreamedArchive streamed(kChunk);
  const FileEntry entry = AddPlain(streamed.archive, "data.bin", content);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(streamed.archive.handle, "data.bin", 0, &cell), kFileResultArchived);
  RepairLog log;
  EXPECT_FALSE(SFileRepair(cell));  // not streamed: no file to fetch again
  FakeStorageFile* storage = streamed.Stream(false);
  EXPECT_TRUE(SFileRepair(cell));
  const std::vector<std::pair<uint64_t, uint64_t>> whole = {{kHeaderOffset + entry.position, content.size() + 4 * 16}};
  EXPECT_EQ(storage->marked, whole);
  storage->refuseMarking = true;
  EXPECT_FALSE(SFileRepair(cell));
  const std::vector<std::string> lines = {"Repair of data.bin: success, 512, 14336\n",
                                          "Repair of data.bin: failed, 512, 14336\n"};
  EXPECT_EQ(log.Entries(), lines);
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST(RepairOnDemand, ASectorTableIsFetchedAgainIntoTheCallersBuffer) {
  const Bytes content = Make(Kind::Random, 1000, 6);
  struct Case {
    const char* name;
    uint32_t chunk;
    bool streamed;
    bool repaired;
  } cases[] = {{"streamed", 0, true, true},
               {"not streamed", 0, false, false},
               {"raw chunks: repaired chunk by chunk instead", kChunk, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamedArchive streamed(c.chunk);
    const FileEntry entry = AddPlain(streamed.archive, "data.bin", content);
    FakeStorageFile* storage = c.streamed ? streamed.Stream() : nullptr;
    streamed.Damage(entry.position + 3);
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(streamed.archive.handle, "data.bin", 0, &cell), kFileResultArchived);
    RepairLog log;
    VrkRepairOnDemandErrorHandler handler;
    Bytes buffer(16);
    EXPECT_EQ(handler.HandleInitSectorTableError(cell->io, buffer.data(), 0, 16), c.repaired);
    if (c.repaired) {
      EXPECT_EQ(buffer, Slice(content, 0, 16));
      const std::vector<std::pair<uint64_t, uint64_t>> table = {{kHeaderOffset + entry.position, 16}};
      EXPECT_EQ(storage->marked, table);
      EXPECT_EQ(log.Count("Successfully re-read the bad section: file = test0.vrk # data.bin, offset = 0, length = 16"), 1u);
    }
    EXPECT_EQ(log.Count("Could not repair because the storage file (\"test0.vrk # data.bin\") is readonly."),
              c.streamed ? 0u : 1u);
    EXPECT_EQ(storage ? storage->marked.size() : 0u, c.repaired ? 1u : 0u);
    EXPECT_TRUE(SFileCloseFile(cell));
  }
}

// A damaged file of an upper archive and a copy in a lower one, for the purges of cache archives.
struct CacheCase {
  const char* name;
  bool cache;        // the upper archive is a cache archive; else an archive open for writing
  bool sameVersion;  // the lower copy has the same content
  bool withMd5;      // the entries record their MD5s
  const char* file;
  bool reloaded;     // a raw-chunk file's read returns the content
  bool swapped;      // a sectored file's read returns the content (no WAV rule on that path)
  bool upperKeeps;   // the upper archive still holds the name afterwards
  const char* rawLog;       // the repair log entry that ends a raw-chunk file's repair ("": none)
  const char* sectoredLog;  // the one that ends a sectored file's repair (null: no purge is tried)
};

const CacheCase kCacheCases[] = {
    {"identical lower copy", true, true, true, "data.bin", true, true, false, "Successfully reloaded data.bin",
     "Cache Purge of data.bin: success"},
    {"lower copy of another version", true, false, true, "data.bin", false, false, false, "Failed to reopen data.bin",
     "Cache Purge of data.bin: success"},
    {"no MD5 recorded: no copy can be told identical", true, false, false, "data.bin", false, false, false,
     "Failed to reopen data.bin", "Cache Purge of data.bin: success"},
    {"an archive open for writing is no cache", false, true, true, "data.bin", false, false, true,
     "Not deleting data.bin: its archive is not a cache archive", nullptr},
    {"a cached WAV file is not reloaded", true, true, true, "sound.WAV", false, true, false,
     "Deleted and skipped reloading cached WAV file sound.WAV", "Cache Purge of sound.WAV: success"},
};

// The upper archive's file is read through SFileReadFile and damaged in `damage`.
template <typename AddFile>
void RunCacheCase(const CacheCase& c, uint32_t chunk, AddFile add, uint64_t damage, bool repaired) {
  const Bytes content = Make(Kind::Random, 3 * kChunk, 7);
  const Bytes other = Make(Kind::Random, 3 * kChunk, 8);
  TestArchive lower(Spec(chunk, 1));
  TestArchive upper(Spec(chunk, 2, !c.cache));
  if (c.cache) upper.object->flags |= kArchiveWritableCache;
  add(lower, c.file, c.sameVersion ? content : other, c.withMd5);
  const FileEntry entry = add(upper, c.file, content, c.withMd5);
  upper.device.bytes[kHeaderOffset + entry.position + damage] ^= 0x11;
  EXPECT_EQ(FilesTest::ReadWhole(upper.handle, c.file), repaired ? content : Bytes());
  EXPECT_EQ(SFileHasFile(upper.handle, c.file, 0, nullptr), c.upperKeeps ? kLookupArchived : kLookupNotFound);
  EXPECT_EQ(SFileHasFile(lower.handle, c.file, 0, nullptr), kLookupArchived);
}

class CachePurge : public ::testing::TestWithParam<CacheCase> {};

// In archives with raw chunks the chunk checks fail, and the file's repair-on-demand handler
// purges the cached copy and reads the range from the copy the archive chain finds next.
TEST_P(CachePurge, ARawChunkFileIsReloadedOnlyFromAnIdenticalCopy) {
  const CacheCase& c = GetParam();
  RepairLog log;
  RunCacheCase(c, kChunk, AddPlain, kChunk + 5, c.reloaded);
  EXPECT_GE(log.Count(c.rawLog), 1u);  // once for each read SFileReadFile makes
}

// Without raw chunks a damaged sector fails the read, and SFileReadFile's repair purges the
// cached copy and swaps in an identical one from an archive further down.
TEST_P(CachePurge, ASectoredFileIsSwappedOnlyForAnIdenticalCopy) {
  const CacheCase& c = GetParam();
  auto addSectored = [](TestArchive& archive, const std::string& name, const Bytes& content, bool withMd5) {
    const FilesTest::Sectored sectored = FilesTest::BuildSectored(content, {.compress = false, .checksums = true});
    FileEntry entry{};
    entry.position = archive.object->usedEnd;
    entry.storedSize = sectored.stored.size();
    entry.fileSize = content.size();
    entry.flags = kFileExists | kFileCompress;
    if (withMd5) SetMd5(&entry, content);
    archive.AddEntryAt(name, sectored.stored, entry);
    return entry;
  };
  RepairLog log;
  RunCacheCase(c, 0, addSectored, (3 + 2) * 4 + kChunk + 5, c.swapped);  // after the table and sector 0
  EXPECT_EQ(log.Count(c.sectoredLog ? c.sectoredLog : "Cache Purge"), c.sectoredLog ? 1u : 0u);
  EXPECT_EQ(log.Count("Not deleting"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CachePurge, ::testing::ValuesIn(kCacheCases),
                         [](const ::testing::TestParamInfo<CacheCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p && *p != ':'; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
