// Loading the tables of archives built in memory: every classic shape, the stored HET and BET
// tables and the fall-back from them, the MD5 rule, and stored tables the loader must not trust.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Archive/Errors.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Error.h"
#include "Corvanta/Test/TempDir.h"
#include "Storage/FakeStreaming.h"
#include "Tables/TableFixtures.h"

using namespace TablesTest;

namespace {

// Build gives file i of the plan block index i, so each name must come back with its own place in
// the list. The checks go through the lookup functions, not the vectors, so one helper serves an
// archive held in classic tables and one held in HET and BET.
void ExpectFilesFound(Archive* archive, const std::vector<PlannedFile>& files) {
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    EXPECT_EQ(FindBlockIndex(archive, files[i].name.c_str()), int64_t(i));
    EXPECT_EQ(GetFilePositionByName(archive, files[i].name.c_str()), files[i].position);
    FileEntry entry;
    // ASSERT returns from this helper alone; the calling test carries on after it.
    ASSERT_TRUE(GetFileEntry(&entry, archive, uint32_t(i)));
    EXPECT_EQ(entry.storedSize, files[i].storedSize);
    EXPECT_EQ(entry.fileSize, files[i].fileSize);
    EXPECT_EQ(entry.flags, files[i].flags);
  }
  // A name that no plan holds must give kNoFilePosition, so a lookup that matched anything would
  // fail here.
  EXPECT_EQ(GetFilePositionByName(archive, "Not\\There.txt"), kNoFilePosition);
}

// The name becomes the suffix of the test's name, so it must be unique in the suite and made of
// letters and digits.
struct Shape {
  const char* name;
  ArchivePlan plan;
};

class TablesLoadShape : public ::testing::TestWithParam<Shape> {};

// Runs once for each Shape. The archive is opened without flags, so the classic tables are the
// ones that must be in use afterwards, even for version 3.
TEST_P(TablesLoadShape, FindsEveryFile) {
  const ArchivePlan& plan = GetParam().plan;
  BuiltArchive built = Build(plan);
  OpenArchive open(built);
  // The capture starts before the load because the next check wants a successful load to print
  // nothing at all.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(InitializeTables(&open.archive));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(open.archive.tableFlags & kTablesLoaded);
  // The flag follows how the tables were stored, so it must equal the plan's choice in both
  // directions.
  EXPECT_EQ(bool(open.archive.tableFlags & kTablesCompress), plan.compressTables);
  // The vector holds the free slots too: 40 files give a table of 64 slots, and all 64 must be
  // loaded, not just the 40 in use.
  EXPECT_EQ(open.archive.hashTable.size(), built.header.hashTableCount);
  EXPECT_EQ(BlockCount(&open.archive), plan.files.size());
  EXPECT_EQ(open.archive.het, nullptr);
  ExpectFilesFound(&open.archive, plan.files);
  // A further call on a loaded archive must also answer true.
  EXPECT_TRUE(InitializeTables(&open.archive));
}

// With `high` set, the odd-numbered files lie beyond 4 GiB, which makes Build add a hi-block
// table. `prefix` moves the header away from offset 0, and a nonzero `rawChunk` turns the digest
// checks on for version 3.
ArchivePlan Plan(uint16_t version, bool compress, bool high = false, uint32_t prefix = 0, uint32_t rawChunk = 0) {
  ArchivePlan plan;
  plan.version = version;
  plan.compressTables = compress;
  plan.files = SomeFiles(40, high);
  plan.prefix = prefix;
  plan.rawChunkSize = rawChunk;
  return plan;
}

INSTANTIATE_TEST_SUITE_P(Shapes, TablesLoadShape,
                         ::testing::Values(Shape{"Version0", Plan(0, false)}, Shape{"Version1", Plan(1, false)},
                                           Shape{"Version1Compressed", Plan(1, true)},
                                           Shape{"Version1HiBlock", Plan(1, false, true)},
                                           Shape{"Version1HiBlockCompressed", Plan(1, true, true)},
                                           Shape{"Version3CompressedWithDigests", Plan(3, true, true, 0, 4096)},
                                           Shape{"Version3AfterUserData", Plan(3, false, false, 1536)}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// A stored hash table whose block index is one that a stored table may not hold.
std::function<void(std::vector<HashEntry>&)> MarkFirstEntry(uint32_t blockIndex) {
  // Changes the first entry in use and stops. Build calls this before the table is stored, so the
  // stored form and its digest agree with the edited entry, and the loader can object only to the
  // index itself.
  return [blockIndex](std::vector<HashEntry>& table) {
    for (HashEntry& e : table)
      if (e.blockIndex < kHashEntryDeleted) {
        e.blockIndex = blockIndex;
        return;
      }
  };
}

// Each case spoils one thing in an otherwise good archive and expects the load to fail with the
// message of the table concerned. The plans hold 40 files, so the hash table has 64 slots and
// valid block indexes run from 0 to 39; index 40 is the first one past the end. Halving the hash
// count to 32 leaves room for 512 bytes while 1024 are stored, which trips the stored-size bound.
TEST(TablesLoad, RefusesStoredTablesItCannotTrust) {
  static constexpr char kHash[] = "Unable to read archive hash table: \"memory.vrk\"\n";
  static constexpr char kBlock[] = "Unable to read archive block table: \"memory.vrk\"\n";
  static constexpr char kHiBlock[] = "Unable to read extended block table: \"memory.vrk\"\n";
  static constexpr char kEmpty[] = "Unable to read archive hash/block table: \"memory.vrk\"\n";
  struct Case {
    const char* name;
    ArchivePlan plan;
    // Runs on the finished archive, so it can change the header the loader is given or the stored
    // bytes. Left null where the damage is already in the plan through editHashTable.
    std::function<void(BuiltArchive&)> craft;
    const char* refusal;  // the bound that refuses the table before it is read; null: the read fails
    // Expected in every case, whether or not a bound is named as well.
    const char* message;
  } cases[] = {
      {"a hash count that is no power of two", Plan(1, false), [](BuiltArchive& b) { b.header.hashTableCount = 48; },
       "its entry count is not a power of two", kHash},
      {"a huge hash count in a small compressed table", Plan(1, true),
       [](BuiltArchive& b) { b.header.hashTableCount = kMaxHashCount << 1; }, "more entries than an archive may have",
       kHash},
      {"a hash table behind the block table", Plan(1, false),
       [](BuiltArchive& b) { b.header.hashTablePos = b.header.blockTablePos + 16; }, "lies behind the block table",
       kHash},
      {"a hash table beyond the file", Plan(1, false),
       [](BuiltArchive& b) {
         b.header.hashTablePos = 0xFFFF0000;
         // Keeps the block table right behind the hash table: 0xFFFF0000 + 64 * 16 = 0xFFFF0400,
         // which still fits in 32 bits. Without this the order of the two tables would be wrong as
         // well, and the case would not single out the bound on the file's end.
         b.header.blockTablePos = b.header.hashTablePos + b.header.hashTableCount * 16;
       },
       "it lies outside the archive", kHash},
      {"a compressed hash table cut off by the file's end", Plan(1, true),
       [](BuiltArchive& b) { b.bytes.resize(b.hash.position + b.hash.storedSize / 2); }, "it lies outside the archive",
       kHash},
      {"a hash table stored larger than its entries", Plan(1, false),
       [](BuiltArchive& b) { b.header.hashTableCount /= 2; }, "its stored size is larger than the table", kHash},
      {"a deleted marker in the stored hash table",
       [] { ArchivePlan s = Plan(1, false); s.editHashTable = MarkFirstEntry(kHashEntryDeleted); return s; }(),
       nullptr, nullptr, kHash},
      {"a block index past the block table",
       [] { ArchivePlan s = Plan(1, true); s.editHashTable = MarkFirstEntry(40); return s; }(), nullptr, nullptr,
       kHash},
      {"a block count over the cap", Plan(3, true),
       [](BuiltArchive& b) { b.header.blockTableCount = kMaxBlockCount + 1; }, "more entries than an archive may have",
       kBlock},
      {"a block table whose end lies in front of it", Plan(3, false),
       [](BuiltArchive& b) { b.header.archiveSize64 = b.block.position - 1; }, "its end lies in front of it", kBlock},
      {"a damaged compressed block table", Plan(1, true),
       [](BuiltArchive& b) { b.bytes[b.block.position + 3] ^= 0x55; }, nullptr, kBlock},
      {"a hi-block table cut off by the file's end", Plan(1, false, true),
       [](BuiltArchive& b) { b.bytes.resize(b.hiBlock.position + 10); }, "it lies outside the archive", kHiBlock},
      {"no hash entries", Plan(1, false), [](BuiltArchive& b) { b.header.hashTableCount = 0; }, nullptr, kEmpty},
      {"no blocks", Plan(1, false), [](BuiltArchive& b) { b.header.blockTableCount = 0; }, nullptr, kEmpty},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so the damage of one does not reach the next.
    BuiltArchive built = Build(c.plan);
    if (c.craft) c.craft(built);
    // Passes the crafted header apart from the bytes: the header stored inside `bytes` is still
    // the one Build wrote, and the loader works from the one given here.
    OpenArchive open(built.bytes, built.header, built.headerOffset);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(InitializeTables(&open.archive));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    if (c.refusal) {
      EXPECT_NE(printed.find(c.refusal), std::string::npos) << printed;
    } else {
      // Without a named bound the word "refused" must not be printed, which tells a table that
      // failed while being read from one turned away beforehand.
      EXPECT_EQ(printed.find("refused"), std::string::npos) << printed;
    }
    // The archive is left empty and usable.
    EXPECT_EQ(open.archive.hashTable.size(), 1u);
    EXPECT_EQ(BlockCount(&open.archive), 0u);
    // Only the first call reports the failure. The archive then counts as loaded and empty, so
    // this call answers true and the lookup below simply finds nothing.
    EXPECT_TRUE(InitializeTables(&open.archive));
    EXPECT_EQ(FindBlockIndex(&open.archive, c.plan.files[0].name.c_str()), -1);
  }
}

// Uses version 3 with high positions, so the archive holds all five tables. `compress` applies to
// the classic tables and to HET and BET alike.
ArchivePlan HetBetPlan(bool compress, uint32_t rawChunk = 0) {
  ArchivePlan plan = Plan(3, compress, true, 0, rawChunk);
  plan.storeHetBet = true;
  plan.compressHetBet = compress;
  return plan;
}

// The new shape is expected only when kArchiveNewTables is set and kArchiveWritable is not. The
// file holds both kinds of table in every case, so the flags alone decide which kind is loaded.
TEST(TablesLoad, StoredHetAndBetServeReadOnlyOpensThatAskForThem) {
  struct Case {
    const char* name;
    ArchivePlan plan;
    uint32_t flags;
    bool newShape;
  } cases[] = {
      {"asked for", HetBetPlan(false), kArchiveNewTables, true},
      {"asked for, stored compressed with digests", HetBetPlan(true, 4096), kArchiveNewTables, true},
      {"not asked for", HetBetPlan(false), 0, false},
      {"asked for by a writable open", HetBetPlan(false), kArchiveNewTables | kArchiveWritable, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltArchive built = Build(c.plan);
    OpenArchive open(built, c.flags);
    ASSERT_TRUE(InitializeTables(&open.archive));
    // The two shapes exclude each other: either HET and BET are present and both classic vectors
    // are empty, or the reverse.
    EXPECT_EQ(open.archive.het != nullptr, c.newShape);
    EXPECT_EQ(open.archive.bet != nullptr, c.newShape);
    EXPECT_EQ(open.archive.hashTable.empty(), c.newShape);
    EXPECT_TRUE(open.archive.blockTable.empty() == c.newShape);
    if (c.newShape) {
      // A HET stored shorter than its data asks for compressed tables when written back.
      const bool hetCompressed = Corvanta::ByteOrder::LoadLe32(built.bytes.data() + built.het.position + 8) !=
                                 built.het.storedSize - kExtendedTableHeaderSize;
      EXPECT_EQ(bool(open.archive.tableFlags & kTablesCompress), hetCompressed);
    }
    ExpectFilesFound(&open.archive, c.plan.files);
  }
}

// Loads "(listfile)" from the names the test gives it.
std::string* listfileText = nullptr;
// The hook gets no argument for the text, so it takes it from listfileText. The test must point
// that at a live string before the tables are loaded, since it is dereferenced here without a
// check.
ListfileLoad LoadTestListfile(NamePool* pool, Archive*) {
  return SetListfileText(pool, listfileText->data(), listfileText->size()) ? ListfileLoad::kLoaded
                                                                            : ListfileLoad::kFailed;
}

// When the stored BET fails its digest, the loader reads the classic tables and converts the block
// table to a BET. A HET is built from names, which the classic hash table does not hold, so
// whether the hash table can be replaced depends on the listfile.
TEST(TablesLoad, ABetWithABadDigestFallsBackToTheClassicTables) {
  ArchivePlan plan = HetBetPlan(false, 4096);
  // Makes the archive own a listfile entry whose position lies far past the bytes built, so the
  // text can come only from a hook.
  plan.files.push_back({"(listfile)", 0x900000, 1000, 4000});
  BuiltArchive built = Build(plan);
  // Changes the expected digest and not the table, so the stored BET is intact and the comparison
  // alone fails.
  built.header.md5BetTable[5] ^= 1;

  {
    SCOPED_TRACE("a listfile that cannot be read keeps the hash list of the converted archive");
    OpenArchive open(built, kArchiveNewTables);
    ASSERT_TRUE(InitializeTables(&open.archive));
    EXPECT_NE(open.archive.bet, nullptr) << "converted from the block table";
    EXPECT_TRUE(open.archive.blockTable.empty());
    EXPECT_EQ(open.archive.het, nullptr);
    // The hash table must stay, because without a HET it is the only way from a name to a block.
    EXPECT_FALSE(open.archive.hashTable.empty());
    ExpectFilesFound(&open.archive, plan.files);
  }
  {
    SCOPED_TRACE("with the listfile the HET replaces the hash list");
    // The list includes "(listfile)" itself, so ExpectFilesFound can look up all 41 names through
    // the new HET.
    std::string text = ListfileOf(plan.files);
    listfileText = &text;
    TableHooks hooks{nullptr, LoadTestListfile, nullptr};
    // Declared after `hooks` and before `open`: the archive is closed first, then the old hooks
    // come back, and only then does the struct go away.
    ScopedTableHooks installed(&hooks);
    OpenArchive open(built, kArchiveNewTables);
    ASSERT_TRUE(InitializeTables(&open.archive));
    EXPECT_NE(open.archive.het, nullptr);
    EXPECT_TRUE(open.archive.hashTable.empty());
    ExpectFilesFound(&open.archive, plan.files);
  }
  {
    SCOPED_TRACE("an archive without a listfile keeps its hash list too");
    // This plan has no "(listfile)" entry at all, unlike the one above, yet the outcome is the
    // same.
    ArchivePlan unlisted = HetBetPlan(false, 4096);
    BuiltArchive noListfile = Build(unlisted);
    noListfile.header.md5BetTable[5] ^= 1;
    OpenArchive open(noListfile, kArchiveNewTables);
    ASSERT_TRUE(InitializeTables(&open.archive));
    EXPECT_NE(open.archive.bet, nullptr);
    EXPECT_EQ(open.archive.het, nullptr);
    ExpectFilesFound(&open.archive, unlisted.files);
  }
  {
    SCOPED_TRACE("without raw chunks no digest is checked");
    // Here rawChunkSize is 0, so the wrong digest goes unnoticed and the stored HET is used as it
    // is.
    BuiltArchive plain = Build(HetBetPlan(false));
    plain.header.md5BetTable[5] ^= 1;
    OpenArchive open(plain, kArchiveNewTables);
    ASSERT_TRUE(InitializeTables(&open.archive));
    EXPECT_NE(open.archive.het, nullptr);
  }
}

// A repair that restores the good bytes of a section, as a fetch from the network would.
const Bytes* goodBytes = nullptr;
// Counts the calls, so that a test can tell which sections were asked for. It outlives a test and
// has to be reset before use.
std::atomic<int> repairs{0};
// Uses `position` directly as an index into goodBytes, which is right only while the archive has
// no prefix. It overwrites the caller's buffer, not the file, and reports success only if the MD5
// of the new bytes equals the expected one.
bool RepairSection(ArchiveFileHandle*, void* buffer, uint64_t position, uint32_t length, const uint8_t expected[16]) {
  ++repairs;
  std::memcpy(buffer, goodBytes->data() + position, length);
  uint8_t digest[16];
  Corvanta::Crypto::Md5Digest(digest, buffer, length);
  return std::memcmp(digest, expected, 16) == 0;
}

// Damages two tables at once, the classic hash table and the BET. The flags decide which of them
// the loader meets, so one damaged file serves both blocks.
TEST(TablesLoad, ADigestMismatchIsRepairedOrRefused) {
  ArchivePlan plan = HetBetPlan(true, 4096);
  BuiltArchive built = Build(plan);
  Bytes damaged = built.bytes;
  // A single changed bit is enough for the digest of the stored bytes to differ.
  damaged[built.hash.position + 7] ^= 0x10;
  damaged[built.bet.position + 20] ^= 0x10;
  // `built` keeps the intact bytes for the repair and lives until the end of the test.
  goodBytes = &built.bytes;

  {
    SCOPED_TRACE("no repair: the hash table cannot be read");
    // Flags 0 lead to the classic tables and so to the damaged hash table.
    OpenArchive open(damaged, built.header, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(InitializeTables(&open.archive));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to read archive hash table: \"memory.vrk\"\n");
  }
  {
    SCOPED_TRACE("a repair that verifies: the new shape loads");
    repairs = 0;
    TableHooks hooks{nullptr, nullptr, RepairSection};
    ScopedTableHooks installed(&hooks);
    OpenArchive open(damaged, built.header, 0, kArchiveNewTables);
    ASSERT_TRUE(InitializeTables(&open.archive));
    EXPECT_NE(open.archive.het, nullptr);
    // Exactly one repair also shows that the damaged classic hash table was not read: it would
    // have needed a second one.
    EXPECT_EQ(repairs, 1) << "only the damaged BET";
    ExpectFilesFound(&open.archive, plan.files);
  }
}

// The state is static because the hook gets no pointer to a test's own data. It therefore carries
// over between tests, and each test sets what it relies on. `result` is not atomic, so it must be
// set before threads start.
struct AttributeCalls {
  static inline std::atomic<int> calls{0};
  static inline std::atomic<bool> checkLocal{false};
  static inline bool result = true;
  // Looks up a name from inside the load. The name is file 0 of SomeFiles, so the hook fits only
  // archives built from that list.
  static bool Read(Archive* archive, bool local) {
    ++calls;
    checkLocal = local;
    // The tables it fills are in place, and looking names up does not load them again.
    EXPECT_GE(FindBlockIndex(archive, "Data\\Folder0\\File0.bin"), 0);
    return result;
  }
};

TEST(TablesLoad, ReadsAttributesOnceAfterTheTables) {
  TableHooks hooks{AttributeCalls::Read, nullptr, nullptr};
  ScopedTableHooks installed(&hooks);
  // Both answers of the hook must leave the load successful; the difference is the message
  // printed.
  for (bool succeeds : {true, false}) {
    SCOPED_TRACE(succeeds);
    AttributeCalls::calls = 0;
    AttributeCalls::result = succeeds;
    BuiltArchive built = Build(Plan(1, false));
    OpenArchive open(built);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(InitializeTables(&open.archive)) << "unreadable attributes do not fail the load";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              succeeds ? "" : "Unable to read extra attributes: \"memory.vrk\"\n");
    EXPECT_EQ(AttributeCalls::calls, 1);
    // The archive was opened without kArchiveCheckLocal, so the hook must be told false.
    EXPECT_FALSE(AttributeCalls::checkLocal);
  }
}

// Four threads share an archive whose tables are not loaded and start looking names up together. A
// second load would show up as an extra call of the attributes hook.
TEST(TablesLoad, TwoFirstCallersLoadOnce) {
  TableHooks hooks{AttributeCalls::Read, nullptr, nullptr};
  ScopedTableHooks installed(&hooks);
  // Clears the count left by other tests; the total at the end is compared with the number of
  // rounds.
  AttributeCalls::calls = 0;
  AttributeCalls::result = true;
  ArchivePlan plan = Plan(1, true);
  BuiltArchive built = Build(plan);
  // The outcome depends on timing, so the race is run twenty times, each on a new archive.
  for (int round = 0; round < 20; ++round) {
    OpenArchive open(built);
    // Holds the threads back until all four exist, so that their first lookups are likely to
    // overlap.
    std::atomic<bool> go{false};
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        // Nothing here calls InitializeTables: the first lookup has to start the load itself. A
        // thread that got in before the tables were complete would miss files and lower `found`.
        for (const PlannedFile& f : plan.files)
          if (GetFilePositionByName(&open.archive, f.name.c_str()) == f.position) ++found;
      });
    }
    go = true;
    // The threads use `open`, `go` and `found` by reference, so they must end before this round's
    // objects do.
    for (auto& thread : threads) thread.join();
    // 4 threads times 40 files make 160 hits.
    EXPECT_EQ(found, int(4 * plan.files.size()));
  }
  // One call for each of the 20 archives, although four threads asked each time.
  EXPECT_EQ(AttributeCalls::calls, 20);
}

// The load asks the storage layer about the ranges it needs only when kArchiveCheckLocal is set.
// An absent table then fails the load, while the same absence goes unnoticed without the flag.
TEST(TablesLoad, RangesNotOnLocalStorageFailTheLoad) {
  Corvanta::Test::TempDir temp;
  ArchivePlan plan = HetBetPlan(false);
  // With a prefix, an offset from the header differs from an offset in the file, so mixing up the
  // two becomes visible.
  plan.prefix = 512;
  BuiltArchive built = Build(plan);
  const std::string path = temp.Join("streamed.vrk");
  temp.WriteFile("streamed.vrk", std::string(built.bytes.begin(), built.bytes.end()));

  struct Case {
    const char* name;
    uint32_t flags;
    TableRange absent;  // from the header
    bool loads;
  } cases[] = {
      {"all local", kArchiveCheckLocal | kArchiveNewTables, {0, 0, 0}, true},
      {"the block table absent", kArchiveCheckLocal, built.block, false},
      {"the HET absent", kArchiveCheckLocal | kArchiveNewTables, built.het, false},
      {"absent, but not asked", 0, built.block, true},
  };
  TableHooks hooks{AttributeCalls::Read, nullptr, nullptr};
  ScopedTableHooks installed(&hooks);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StorageTest::FakeStreaming streaming;
    // Opens over empty memory just to fill in the Archive; its handle is exchanged for one on the
    // real file below. `streaming` is declared first and so outlives the archive that uses it.
    OpenArchive open(Bytes(), built.header, built.headerOffset, c.flags);
    // The memory handle has to be released before its pointer is overwritten, because the
    // destructor of OpenArchive releases only the handle held at the end.
    ASSERT_TRUE(System_Varko::ReleaseIOHandle(&open.archive.io));
    ASSERT_TRUE(System_Varko::OpenFileIO(path.c_str(), System_Varko::kOpenFileRead, "streamed.vrk", &open.archive.io));
    // The new handle knows nothing of the prefix, so the base offset set by the constructor must
    // be set again.
    open.archive.io->io->baseOffset = built.headerOffset;
    StorageTest::FakeStorageFile* storage = streaming.Track(open.archive.io->io->coreFile, true);
    // A stored size of 0 stands for "nothing absent". The range is turned into file offsets by
    // adding the 512 bytes of prefix.
    if (c.absent.storedSize)
      storage->absent.emplace_back(512 + c.absent.position, 512 + c.absent.position + c.absent.storedSize);
    // Clears the error of an earlier case, so that the code checked below must come from this
    // load.
    Corvanta::Varko::SetLastError(0);
    EXPECT_EQ(InitializeTables(&open.archive), c.loads);
    if (!c.loads) {
      EXPECT_EQ(Corvanta::Varko::GetLastError(), uint32_t(Corvanta::Error::kArchiveNotLocal));
      std::vector<Corvanta::Error::RecordCopy> records;
      ASSERT_TRUE(Corvanta::Error::CollectRecords(Corvanta::Error::GetRecords(), Corvanta::Error::kCategoryArchive, &records));
      EXPECT_EQ(records.front().text, "InitializeTables - not local");
      // A load refused this way leaves the same one-slot hash table as a damaged one.
      EXPECT_EQ(open.archive.hashTable.size(), 1u);
    } else {
      ExpectFilesFound(&open.archive, plan.files);
      // The hook has run in every case that loads, so checkLocal holds the value of this case and
      // must repeat the archive's flag.
      EXPECT_EQ(AttributeCalls::checkLocal, bool(c.flags & kArchiveCheckLocal));
    }
    if (c.flags & kArchiveCheckLocal) {
      // Every question is about the file: the header's offset is added.
      ASSERT_FALSE(storage->asked.empty());
      // Build places the first table 512 bytes behind the header, and the header is 512 bytes into
      // the file. A question about the HET that forgot the prefix would ask for offset 512 and
      // fail here.
      for (const auto& [offset, length] : storage->asked) EXPECT_GE(offset, 512u + 512u);
    }
    EXPECT_EQ(streaming.Outstanding(), 0);
  }
}

}  // namespace
