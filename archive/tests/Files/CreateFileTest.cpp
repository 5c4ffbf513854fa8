// Creating entries: refusals, replacing, the hash table's growth, what a failed create leaves, and
// the changes of entries through open files.
#include <gtest/gtest.h>

#include "Corvanta/Test/TempDir.h"
#include "Files/FileFixtures.h"

namespace {

using namespace FilesTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;

// Each row breaks one rule, and a refusal must leave no trace: no handle, no new block and no
// space still reserved. The row with '/' shows that both separators name the same entry.
TEST(ArchivedFileCreate, RefusesWhatTheWritersCannotHonour) {
  struct Case {
    const char* name;
    const char* entry;
    uint32_t flags;
    bool writable;
  } cases[] = {
      {"a line feed in the name", "bad\nname.txt", 0, true},
      {"a carriage return in the name", "bad\rname.txt", 0, true},
      {"an existing name written with '/'", "folder/old.txt", 0, true},
      {"enciphered data", "new.txt", 0x00010000, true},
      {"the imploder", "new.txt", kFileImplode, true},
      {"an unknown compression", "new.txt", 0x0800, true},
      {"an entry that claims to exist", "new.txt", kFileExists, true},
      {"a read-only archive", "new.txt", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive archive({.writable = c.writable});
    archive.AddEntry("folder\\old.txt", Make(Kind::Text, 10), 10, kFileExists);
    // Counted after old.txt is added, so any difference comes from the refused create.
    const size_t blocks = archive.object->blockTable.size();
    ArchiveFileHandle* cell = nullptr;
    EXPECT_FALSE(SFileCreateFile(archive.handle, c.entry, 10, c.flags, &cell));
    EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(archive.object->blockTable.size(), blocks);
    EXPECT_EQ(archive.object->reserved, 0u);
  }
}

// kOpenLooseWholeName is what permits the replacement; without it a name that exists is refused.
// The data differs in length and seed, so old contents cannot pass for new.
TEST(ArchivedFileCreate, ReplacingANameGivesItTheNewData) {
  TestArchive archive;
  archive.AddEntry("folder\\old.txt", Make(Kind::Text, 10, 1), 10, kFileExists);
  const Bytes replacement = Make(Kind::Text, 300, 2);
  ASSERT_TRUE(WriteWhole(archive.handle, "folder/old.txt", replacement, kOpenLooseWholeName | kFileCompress));
  EXPECT_EQ(ReadWhole(archive.handle, "folder\\old.txt"), replacement);
  size_t listed = 0;
  // Adds 1 for each match. The name was replaced through its '/' spelling, and the list must still
  // hold it once, with the backslash.
  for (const auto& element : archive.object->nameList) listed += std::string(element.name) == "folder\\old.txt";
  EXPECT_EQ(listed, 1u);
}

// Four entries fill all four slots, so the fifth file forces the table to grow before it can be
// entered.
TEST(ArchivedFileCreate, AFullHashTableGrowsOnce) {
  TestArchive archive({.hashSlots = 4});
  for (int i = 0; i < 4; ++i) archive.AddEntry("f" + std::to_string(i), Make(Kind::Text, 4), 4, kFileExists);
  ASSERT_TRUE(WriteWhole(archive.handle, "fifth", Make(Kind::Text, 5), 0));
  EXPECT_EQ(archive.object->hashTable.size(), 65536u);
  // Growing rebuilds the table, and every earlier name must still be found in the new one.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadWhole(archive.handle, ("f" + std::to_string(i)).c_str()), Make(Kind::Text, 4));
  EXPECT_EQ(ReadWhole(archive.handle, "fifth"), Make(Kind::Text, 5));
}

// The create fails because the full table cannot grow. The 1000 bytes asked for must not stay
// reserved, and neither table may keep a half-made entry.
TEST(ArchivedFileCreate, AFailedCreateGivesBackItsReservation) {
  TestArchive archive({.hashSlots = 4});
  for (int i = 0; i < 4; ++i) archive.AddEntry("f" + std::to_string(i), Make(Kind::Text, 4), 4, kFileExists);
  archive.object->namesComplete = 0;  // the table cannot be rebuilt without every name
  ArchiveFileHandle* cell = nullptr;
  EXPECT_FALSE(SFileCreateFile(archive.handle, "fifth", 1000, 0, &cell));
  EXPECT_EQ(archive.object->reserved, 0u);
  EXPECT_EQ(archive.object->blockTable.size(), 4u);
  EXPECT_EQ(archive.object->hashTable.size(), 4u);
}

// The archive decides, not the open mode: both files are opened with flags 0, and only the one in
// the writable archive takes the new time. The entry changes at once, before the file is closed.
TEST(ArchivedFileCreate, FileTimeChangesNeedAWritableArchive) {
  TestArchive readOnly({.writable = false});
  readOnly.AddEntry("t.txt", Make(Kind::Text, 10), 10, kFileExists);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(readOnly.handle, "t.txt", 0, &cell), kFileResultArchived);
  EXPECT_FALSE(SFileSetFileTime(cell, 12345));
  EXPECT_EQ(readOnly.Entry(0).fileTime, 0u);
  EXPECT_TRUE(SFileCloseFile(cell));

  TestArchive writable;
  writable.AddEntry("t.txt", Make(Kind::Text, 10), 10, kFileExists);
  ASSERT_EQ(SFileOpenFile(writable.handle, "t.txt", 0, &cell), kFileResultArchived);
  EXPECT_TRUE(SFileSetFileTime(cell, 12345));
  EXPECT_EQ(writable.Entry(0).fileTime, 12345u);
  EXPECT_TRUE(SFileCloseFile(cell));
}

// Copies another entry's values onto a file being created. Checksums are taken over, but the
// position is not: with 999 the entry would point away from the space reserved for this file.
TEST(ArchivedFileCreate, EntriesTakeOtherEntriesValues) {
  TestArchive archive;
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileCreateFile(archive.handle, "copy.txt", 10, 0, &cell));
  FileEntry source{};
  source.position = 999;
  source.storedSize = 10;
  source.fileSize = 10;
  source.flags = kFileExists;
  source.crc32 = 0xABCD;
  source.md5[3] = 7;
  SFileSetFileEntry(cell, &source);
  // The handle's block index finds the entry, so the test does not depend on where the new block
  // landed.
  const FileEntry stored = archive.Entry(cell->io->blockIndex);
  EXPECT_NE(stored.position, 999u);  // the position stays the new file's
  EXPECT_EQ(stored.crc32, 0xABCDu);
  EXPECT_EQ(stored.md5[3], 7);
  EXPECT_EQ(SFileGetFileCRC32(cell), 0xABCDu);
  EXPECT_EQ(SFileGetFileArchive(cell), archive.handle);
  EXPECT_TRUE(SFileCloseFile(cell));
}

// The base path is a global setting that outlives the fixture, so TearDown has to reset it;
// otherwise later tests would go on using this test's temporary folder.
class LooseFileCreate : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override { ASSERT_TRUE(SFileSetBasePath(temp.c_str())); }
  void TearDown() override { EXPECT_TRUE(SFileSetBasePath("")); }
};

// Archive 0 with kOpenLooseFileName creates a plain file on disk. Backslashes separate folders,
// and the missing ones, "made" and "made/here", are created on the way.
TEST_F(LooseFileCreate, StaysBelowTheBasePath) {
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileCreateFile(0, "made\\here\\file.txt", 5, kOpenLooseFileName, &cell));
  ASSERT_TRUE(SFileWriteFile(cell, "hello", 5));
  EXPECT_TRUE(SFileCloseFile(cell));
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("made/here/file.txt")), "hello");
  // An existing file is not overwritten without kOpenLooseWholeName.
  EXPECT_FALSE(SFileCreateFile(0, "made/here/file.txt", 5, kOpenLooseFileName, &cell));

  // Three ways out: straight up, up after going down, and an absolute path. In
  // "made/../../escape.txt" the first ".." only cancels "made"; the second leaves the base, so a
  // check of the beginning alone would miss it.
  for (const char* outside : {"..\\escape.txt", "made/../../escape.txt", "/tmp/escape.txt"}) {
    SCOPED_TRACE(outside);
    EXPECT_FALSE(SFileCreateFile(0, outside, 5, kOpenLooseFileName, &cell));
    EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_BAD_PATHNAME);
    // A refused create leaves null here, not the handle of the file closed earlier.
    EXPECT_EQ(cell, nullptr);
  }
}

// The directory archive's own folder is the limit here, and its handle makes kOpenLooseFileName
// unnecessary.
TEST_F(LooseFileCreate, ADirectoryArchiveCreatesBelowItsFolder) {
  const std::string folder = temp.MakeFolder("dir");
  ArchiveHandle directory = 0;
  ASSERT_TRUE(Corvanta::Varko::OpenDirectoryArchive(folder.c_str(), 0, 0, &directory));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileCreateFile(directory, "sub\\in.txt", 2, 0, &cell));
  ASSERT_TRUE(SFileWriteFile(cell, "in", 2));
  EXPECT_TRUE(SFileCloseFile(cell));
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(folder + "/sub/in.txt"), "in");
  EXPECT_FALSE(SFileCreateFile(directory, "..\\out.txt", 2, 0, &cell));
  // "..\\out.txt" would land beside "dir", still inside the temporary folder, so this is where a
  // file that got out would show up.
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(temp.Join("out.txt")));
  EXPECT_TRUE(SFileCloseArchive(directory));
}

}  // namespace
