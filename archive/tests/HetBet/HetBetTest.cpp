// HET and BET tables: built from classic tables and a listfile, saved, loaded and searched; the
// packing of entries; and images that do not make a table.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "Corvanta/ByteOrder.h"
#include "Tables/TableFixtures.h"

using namespace TablesTest;

namespace {

// A name from random letters of both cases, digits and either separator.
std::string RandomName(std::mt19937& random) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-/\\";
  std::string name;
  // Lengths run from 3 to 42 characters.
  size_t length = 3 + random() % 40;
  // sizeof counts the terminating zero as well; the - 1 keeps it from being picked.
  for (size_t i = 0; i < length; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return name;
}

// An archive with classic tables in memory (no file), as BuildBET/BuildHET find them.
struct ClassicArchive {
  // Block i always describes files[i]. The tests lean on this when they compare a found block with
  // their loop index.
  explicit ClassicArchive(const std::vector<PlannedFile>& files, uint32_t flags = 0) {
    archive.flags = flags;
    // Doubles from 4 until the slots exceed a third more than the files, which keeps the count a
    // power of two and leaves free slots. Nine files need 9 * 4 / 3 + 1 = 13 and get 16.
    size_t slots = 4;
    while (slots < files.size() * 4 / 3 + 1) slots *= 2;
    archive.hashTable = EmptyHashTable(slots);
    for (size_t i = 0; i < files.size(); ++i) {
      InsertHash(&archive.hashTable, files[i].name.c_str(), uint32_t(i), files[i].locale);
      // Zeroed first, so that fields PlannedFile does not set have a known value.
      FileEntry entry{};
      entry.position = files[i].position;
      entry.storedSize = files[i].storedSize;
      entry.fileSize = files[i].fileSize;
      entry.flags = files[i].flags;
      archive.blockTable.push_back(entry);
    }
  }
  Archive archive;
};

// Makes files whose names differ even when letter case and separator are ignored. The fixed seed
// lets a failure be repeated.
std::vector<PlannedFile> RandomFiles(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::set<std::string> seen;
  std::vector<PlannedFile> files;
  // Five different flag words, one of them 0. The round trip test expects a flag list of just this
  // length.
  static const uint32_t kFlags[] = {kFileExists, kFileExists | kFileCompress, kFileExists | kFileCompress | kFileSingleUnit,
                                    kFileExists | kFileDeleteMarker, 0};
  while (files.size() < count) {
    std::string name = RandomName(random);
    std::string folded;
    // Folds a name the way the lookup sees it. Without this, "A/b" and "a\B" would count as two
    // files but be one name to the HET, and its build would fail on the duplicate.
    for (char c : name) folded += c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
    if (!seen.insert(folded).second) continue;
    // 32 random bits above 16 more, so positions need fields wider than 32 bits.
    uint64_t position = (uint64_t(random()) << 16) | random() % 65536;  // up to 48 bits
    files.push_back({name, position, uint32_t(random()), uint32_t(random() % 100000), kFlags[random() % 5]});
  }
  return files;
}

TEST(HetBetRoundTrip, SaveLoadFindTenThousandRandomNames) {
  const std::vector<PlannedFile> files = RandomFiles(10000, 17);
  ClassicArchive classic(files, kArchiveBetExtraBit);
  Archive& archive = classic.archive;
  const std::string listfile = ListfileOf(files);
  // The BET comes first, because building the HET also stores part of each name's hash in it.
  ASSERT_TRUE(BuildBETFromBlockTable(&archive, false));
  ASSERT_TRUE(BuildHETTable(&archive, listfile.data(), listfile.size(), true));
  EXPECT_TRUE(archive.hashTable.empty()) << "a built HET replaces the classic hash list";
  EXPECT_EQ(archive.bet->flagList.size(), 5u);
  // Indexes 0 to 4 need three bits.
  EXPECT_EQ(archive.bet->flagIndexBits, 3u);
  // 10000 * 100 / 75, rounded down.
  EXPECT_EQ(archive.het->slotCount, 13333u);

  Bytes het(HETImageSize(*archive.het)), bet(BETImageSize(*archive.bet));
  // A buffer one byte too short must be refused; the exact size is accepted right after.
  ASSERT_FALSE(SaveHashEntryTableToBuffer(*archive.het, het.data(), het.size() - 1));
  ASSERT_FALSE(SaveBlockTableToBuffer(*archive.bet, bet.data(), bet.size() - 1));
  ASSERT_TRUE(SaveHashEntryTableToBuffer(*archive.het, het.data(), het.size()));
  ASSERT_TRUE(SaveBlockTableToBuffer(*archive.bet, bet.data(), bet.size()));
  auto loadedHet = LoadHETTable(het.data(), het.size());
  // The loader gets the same archive flag as the build, and the extra array then holds one bit for
  // each of the 10000 entries.
  auto loadedBet = LoadBETTable(bet.data(), bet.size(), kArchiveBetExtraBit);
  ASSERT_TRUE(loadedHet && loadedBet);
  EXPECT_EQ(loadedBet->extraBits.bitCount, 10000u);

  // A slot of 0 is free, which is why a stored byte needs its top bit set: no name can then look
  // like a free slot. The count shows that each file has its slot, deleted ones and those with
  // flags 0 included.
  size_t used = 0;
  for (uint8_t byte : loadedHet->slots) {
    if (!byte) continue;
    ++used;
    EXPECT_GE(byte, 0x80) << "the top bit of every stored name's hash is set";
  }
  EXPECT_EQ(used, files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    // Another letter case and the other separator find the same block.
    std::string twin = files[i].name;
    // Swaps the separators in both directions in one pass; two replacements in a row would turn
    // them all into the same one.
    for (char& c : twin) c = c == '\\' ? '/' : c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(HETFind(*loadedHet, HETNameHash(twin.c_str()), *loadedBet), int64_t(i));
    FileEntry entry;
    ASSERT_TRUE(BETGetEntry(*loadedBet, uint32_t(i), &entry));
    EXPECT_EQ(entry.position, files[i].position);
    EXPECT_EQ(entry.storedSize, files[i].storedSize);
    EXPECT_EQ(entry.fileSize, files[i].fileSize);
    EXPECT_EQ(entry.flags, files[i].flags);
  }
  std::mt19937 random(99);
  for (int i = 0; i < 1000; ++i) {
    // The prefix keeps these names apart from the stored ones. A slot keeps only 8 bits of a hash,
    // so some lookups will meet an equal byte by chance and must be turned away by the rest of the
    // hash in the BET.
    std::string absent = "absent\\" + RandomName(random);
    EXPECT_EQ(HETFind(*loadedHet, HETNameHash(absent.c_str()), *loadedBet), -1) << absent;
  }
}

// A repeated or unknown name fails the whole build, but special names the archive lacks are passed
// over. A last line without a line end is ignored: the same "Missing.txt" fails once it has one.
TEST(HetBetBuild, ListfileProblems) {
  const std::vector<PlannedFile> files = SomeFiles(20);
  struct Case {
    const char* name;
    std::string listfile;
    bool built;
  } cases[] = {
      {"a name listed twice", ListfileOf(files) + files[3].name + "\r\n", false},
      {"a listed name the archive lacks", ListfileOf(files) + "Missing.txt\r\n", false},
      {"listed special names the archive lacks", ListfileOf(files) + "(attributes)\r\nSub\\(patch_metadata)\r\n", true},
      {"an unfinished last line", ListfileOf(files) + "Missing.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, since a successful build empties the classic hash table.
    ClassicArchive classic(files);
    Archive& archive = classic.archive;
    const std::vector<HashEntry> hashTable = archive.hashTable;
    // With true the classic block table is cleared once the BET is built, so the HET build has to
    // work from the BET.
    ASSERT_TRUE(BuildBETFromBlockTable(&archive, true));
    EXPECT_TRUE(archive.blockTable.empty());
    EXPECT_EQ(BuildHETTable(&archive, c.listfile.data(), c.listfile.size(), true), c.built);
    // A failed build leaves no partly filled HET behind.
    EXPECT_EQ(archive.het != nullptr, c.built);
    EXPECT_EQ(archive.hashTable.empty(), c.built) << "a failed build keeps the classic hash list";
    if (!c.built) {
      EXPECT_EQ(archive.hashTable.size(), hashTable.size());
    }
  }
}

TEST(HetBetBuild, OneFlagWordNeedsNoFlagIndex) {
  std::vector<PlannedFile> files = SomeFiles(9);
  for (PlannedFile& f : files) f.flags = kFileExists | kFileSingleUnit;
  ClassicArchive classic(files);
  ASSERT_TRUE(BuildBETFromBlockTable(&classic.archive, false));
  const BETTable& bet = *classic.archive.bet;
  EXPECT_EQ(bet.flagList, std::vector<uint32_t>{kFileExists | kFileSingleUnit});
  // With a single flag word the index could only be 0, so it takes no bits and an entry is just
  // its three number fields.
  EXPECT_EQ(bet.flagIndexBits, 0u);
  EXPECT_EQ(bet.entrySize, bet.positionBits + bet.fileSizeBits + bet.storedSizeBits);
  for (uint32_t i = 0; i < 9; ++i) {
    FileEntry entry;
    // Reading must still find the flags in the list through an index of zero width.
    ASSERT_TRUE(BETGetEntry(bet, i, &entry));
    EXPECT_EQ(entry.flags, kFileExists | kFileSingleUnit);
  }
  Bytes image(BETImageSize(bet));
  ASSERT_TRUE(SaveBlockTableToBuffer(bet, image.data(), image.size()));
  EXPECT_EQ(Corvanta::ByteOrder::LoadLe32(image.data() + 72), 1u) << "a flag list of one word";

  // Without files there are no flags and no entry bits, so the image is nothing but the header,
  // which must still load as a table.
  ClassicArchive empty({});
  ASSERT_TRUE(BuildBETFromBlockTable(&empty.archive, false));
  EXPECT_TRUE(empty.archive.bet->flagList.empty());
  EXPECT_EQ(empty.archive.bet->entrySize, 0u);
  // Filled with a non-zero byte, so that a header field the save forgot would not pass as 0.
  image.assign(BETImageSize(*empty.archive.bet), 0xEE);
  ASSERT_EQ(image.size(), kBetHeaderSize);
  ASSERT_TRUE(SaveBlockTableToBuffer(*empty.archive.bet, image.data(), image.size()));
  EXPECT_NE(LoadBETTable(image.data(), image.size(), 0), nullptr);
}

TEST(HetBetEntries, SetEntryRefusesWhatItCannotStore) {
  ClassicArchive classic(SomeFiles(6));  // two flag words
  ASSERT_TRUE(BuildBETFromBlockTable(&classic.archive, false));
  BETTable& bet = *classic.archive.bet;
  FileEntry original;
  ASSERT_TRUE(BETGetEntry(bet, 2, &original));
  struct Case {
    const char* name;
    uint32_t index;
    // Copies of entry 2 with one field changed, so that field alone can cause the refusal. The
    // position used is the smallest that does not fit: a field of n bits ends at 2^n - 1.
    FileEntry entry;
  } cases[] = {
      {"an index past the table", 6, original},
      {"a position wider than its field", 2, [&] { FileEntry e = original; e.position = uint64_t{1} << bet.positionBits; return e; }()},
      {"a stored size wider than its field", 2, [&] { FileEntry e = original; e.storedSize = ~uint64_t{0}; return e; }()},
      {"a flag word not in the list", 2, [&] { FileEntry e = original; e.flags = kFileExists | kFileDeleteMarker; return e; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(BETSetEntry(&bet, c.index, c.entry));
    FileEntry after;
    // Entry 2 is read again after each refusal to show that it was not partly overwritten before
    // the bad field was noticed.
    ASSERT_TRUE(BETGetEntry(bet, 2, &after));
    EXPECT_EQ(after.position, original.position);
    EXPECT_EQ(after.storedSize, original.storedSize);
    EXPECT_EQ(after.flags, original.flags);
  }
  FileEntry out;
  EXPECT_FALSE(BETGetEntry(bet, 6, &out));
  // A flag index outside the list is refused, with the flags left 0.
  ASSERT_TRUE(SetBitsValue(&bet.entries, 2 * uint64_t{bet.entrySize} + bet.flagIndexIndex, bet.flagIndexBits, 3));
  // The bad index was written straight into the entry bits, since BETSetEntry would not accept it.
  EXPECT_FALSE(BETGetEntry(bet, 2, &out));
  EXPECT_EQ(out.flags, 0u);
}

TEST(HetBetFind, SmallTablesStopAfterOneRound) {
  // Slots are entries * 100 / 75 rounded down: 3 give 4, 75 give 100 and 0 give 0.
  EXPECT_EQ(CreateHETTable(3, 64)->slotCount, 4u);
  EXPECT_EQ(CreateHETTable(75, 64)->slotCount, 100u);
  EXPECT_EQ(CreateHETTable(0, 64)->slotCount, 0u);
  EXPECT_EQ(CreateHETTable(kMaxBlockCount + 1, 64), nullptr);
  // A slot alone takes 8 bits of the hash, so 7 are too few.
  EXPECT_EQ(CreateHETTable(4, 7), nullptr);

  // One block, one slot: the second name finds the table full.
  auto bet = CreateBETTable(1, 0);
  // A 64-bit hash is split: 8 bits go to the HET slot and the other 56 to the BET, where this test
  // has to make room by hand.
  ASSERT_TRUE(bet->nameHash2.Reset(56, 0));
  bet->nameHash2Bits = bet->nameHash2Used = 56;
  auto het = CreateHETTable(1, 64);
  // 1 * 100 / 75 rounds down to 1, so the table is full after one insert.
  ASSERT_EQ(het->slotCount, 1u);
  EXPECT_EQ(HETFind(*het, HETNameHash("a"), *bet), -1);
  ASSERT_TRUE(HETInsert(het.get(), "a", 0, bet.get()));
  EXPECT_FALSE(HETInsert(het.get(), "A", 0, bet.get())) << "the same name";
  EXPECT_FALSE(HETInsert(het.get(), "b", 0, bet.get())) << "no free slot";
  EXPECT_FALSE(HETInsert(het.get(), "c", 1, bet.get())) << "a block outside the BET";
  EXPECT_EQ(HETFind(*het, HETNameHash("a"), *bet), 0);
  // No free slot is left to end this search; it must stop after trying each slot once.
  EXPECT_EQ(HETFind(*het, HETNameHash("b"), *bet), -1);
  // A slot naming a block outside the BET matches nothing.
  bet->entryCount = 0;
  EXPECT_EQ(HETFind(*het, HETNameHash("a"), *bet), -1);

  // With no slots there is nowhere to start a search, so both calls have to give up at once.
  auto none = CreateHETTable(0, 64);
  EXPECT_EQ(HETFind(*none, HETNameHash("a"), *bet), -1);
  EXPECT_FALSE(HETInsert(none.get(), "a", 0, bet.get()));
}

TEST(HetBetBuild, GrowingTheHashClearsAndWidens) {
  const std::vector<PlannedFile> files = SomeFiles(30);
  ClassicArchive classic(files);
  Archive& archive = classic.archive;
  ASSERT_TRUE(BuildBETFromBlockTable(&archive, false));
  // A 40-bit hash leaves 32 bits per name for the BET, hence the 30 * 32 bits reserved next.
  archive.het = CreateHETTable(30, 40);
  ASSERT_TRUE(archive.bet->nameHash2.Reset(30 * 32, 0));
  archive.bet->nameHash2Bits = archive.bet->nameHash2Used = 32;
  for (uint32_t i = 0; i < 30; ++i) ASSERT_TRUE(HETInsert(archive.het.get(), files[i].name.c_str(), i, archive.bet.get()));

  // Passed by address: goes in as the present width and comes back as the new one.
  uint32_t bits = 40;
  ASSERT_TRUE(GrowHETHashBits(&archive, &bits));
  EXPECT_EQ(bits, 41u);
  EXPECT_EQ(archive.het->hashBits, 41u);
  // The and-mask keeps the low 41 bits and the or-mask sets bit 40, the new top bit, so the slot
  // byte still cannot be 0.
  EXPECT_EQ(archive.het->andMask, (uint64_t{1} << 41) - 1);
  EXPECT_EQ(archive.het->orMask, uint64_t{1} << 40);
  // The slot keeps its 8 bits, so the added bit goes to the BET: 41 - 8 = 33 per name, 990 for 30
  // names.
  EXPECT_EQ(archive.bet->nameHash2Bits, 33u);
  EXPECT_EQ(archive.bet->nameHash2.bitCount, 30u * 33);
  // Values cut for the old width are useless after growing, so the slots are cleared and no name
  // is found until the caller inserts them all again.
  EXPECT_EQ(std::set<uint8_t>(archive.het->slots.begin(), archive.het->slots.end()), std::set<uint8_t>{0});
  EXPECT_EQ(HETFind(*archive.het, HETNameHash(files[0].name.c_str()), *archive.bet), -1);
  for (uint32_t i = 0; i < 30; ++i) ASSERT_TRUE(HETInsert(archive.het.get(), files[i].name.c_str(), i, archive.bet.get()));
  for (uint32_t i = 0; i < 30; ++i) EXPECT_EQ(HETFind(*archive.het, HETNameHash(files[i].name.c_str()), *archive.bet), i);

  // 64 bits is the widest hash, so growing has to fail here.
  bits = 64;
  EXPECT_FALSE(GrowHETHashBits(&archive, &bits));
}

TEST(HetBetLoad, RefusesImagesThatDoNotFit) {
  ClassicArchive classic(SomeFiles(40));
  Archive& archive = classic.archive;
  const std::string listfile = ListfileOf(SomeFiles(40));
  ASSERT_TRUE(BuildBETFromBlockTable(&archive, false));
  ASSERT_TRUE(BuildHETTable(&archive, listfile.data(), listfile.size(), false));
  Bytes het(HETImageSize(*archive.het)), bet(BETImageSize(*archive.bet));
  ASSERT_TRUE(SaveHashEntryTableToBuffer(*archive.het, het.data(), het.size()));
  ASSERT_TRUE(SaveBlockTableToBuffer(*archive.bet, bet.data(), bet.size()));
  // The untouched images must load, so that each refusal below is down to the one thing changed.
  ASSERT_NE(LoadHETTable(het.data(), het.size()), nullptr);
  ASSERT_NE(LoadBETTable(bet.data(), bet.size(), 0), nullptr);

  // Takes the image by value, so the good one stays intact for the next case. Fields count 32-bit
  // words from the start: field 7 is at byte 28.
  auto set = [](Bytes image, size_t field, uint32_t value) {
    Corvanta::ByteOrder::StoreLe32(image.data() + 4 * field, value);
    return image;
  };
  // Each case breaks one rule of a table of 40 entries. For 40 entries the slot count is 40 * 100
  // / 75 = 53, so 54 is refused. The first case of each list stops one byte short of the header,
  // 32 bytes for a HET and 76 for a BET.
  struct Case {
    const char* name;
    Bytes image;
  } hetCases[] = {
      {"shorter than its header", Bytes(het.begin(), het.begin() + 31)},
      {"a table size beyond the image", Bytes(het.begin(), het.end() - 1)},
      {"a slot count other than entries * 100 / 75", set(het, 2, 54)},
      {"more entries than an archive may have", set(set(het, 1, kMaxBlockCount + 1), 2, (kMaxBlockCount + 1) / 75 * 100)},
      {"an index array larger than its slots", set(het, 7, 10000)},
      {"index slots wider than 32 bits", set(het, 4, 33)},
      {"more index bits used than a slot has", set(het, 6, 7)},
      {"a hash of 65 bits", set(het, 3, 65)},
  }, betCases[] = {
      {"shorter than its header", Bytes(bet.begin(), bet.begin() + 75)},
      {"a table size beyond the image", Bytes(bet.begin(), bet.end() - 1)},
      {"more entries than an archive may have", set(bet, 1, kMaxBlockCount + 1)},
      {"more entries than the image holds", set(bet, 1, 41)},
      {"a field past its entry", set(bet, 5, archive.bet->entrySize)},
      {"a position of 65 bits", set(bet, 9, 65)},
      {"a flag list past the image", set(bet, 18, 0x40000000)},
      {"a name-hash array larger than its entries", set(bet, 17, 40 * 7 + 1)},
      {"name hashes of 65 bits", set(bet, 14, 65)},
  };
  for (const Case& c : hetCases) {
    SCOPED_TRACE(std::string("HET: ") + c.name);
    EXPECT_EQ(LoadHETTable(c.image.data(), c.image.size()), nullptr);
  }
  // Loaded with flags 0 to match the build above, which had no extra bits.
  for (const Case& c : betCases) {
    SCOPED_TRACE(std::string("BET: ") + c.name);
    EXPECT_EQ(LoadBETTable(c.image.data(), c.image.size(), 0), nullptr);
  }
}

}  // namespace
