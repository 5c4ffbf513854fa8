// Removing names, delete markers, and copying files between archives.
#include <gtest/gtest.h>

#include <algorithm>

#include "Files/FileFixtures.h"
#include "Files/Files.h"
#include "Lookup/Lookup.h"

namespace {

using namespace FilesTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;

// Removal, delete markers and copies are checked at several levels: the result of the call, the
// lookup, and the archive's own tables and name list, which Listed searches for an exact,
// case-sensitive match. The removal and marker tests change archives directly, while the copy
// tests share a fixture with an open source file and an empty target. A copy either takes over the
// stored bytes with their entry or reads the content and writes it anew, and the tests tell the
// two apart by values planted in the source entry.
bool Listed(const Archive* archive, const char* name) {
  return std::any_of(archive->nameList.begin(), archive->nameList.end(),
                     [&](const Corvanta::Varko::ListfileName& element) { return std::string(element.name) == name; });
}

TEST(ArchivedFileRemove, TakesTheNameOutWhateverItsSeparators) {
  TestArchive archive;
  ASSERT_TRUE(WriteWhole(archive.handle, "Dir\\Sub\\File.txt", Make(Kind::Text, 40), 0));
  ASSERT_TRUE(Listed(archive.object, "Dir\\Sub\\File.txt"));
  // Written with backslashes and removed with slashes: both spellings must lead to the same entry
  // and the same listed name.
  EXPECT_EQ(SFileRemoveFile(archive.handle, "Dir/Sub/File.txt", 0), kFileResultArchived);
  EXPECT_FALSE(Listed(archive.object, "Dir\\Sub\\File.txt"));
  EXPECT_EQ(SFileHasFile(archive.handle, "Dir\\Sub\\File.txt", 0, nullptr), kLookupNotFound);
}

TEST(ArchivedFileRemove, RefusesWhatItCannotRemove) {
  TestArchive archive;
  archive.AddEntry("kept.txt", Make(Kind::Text, 10), 10, kFileExists);
  struct Case {
    const char* name;
    ArchiveHandle handle;
    const char* entry;
    uint32_t flags;
    uint32_t error;
  } cases[] = {
      {"a loose file-name mode", archive.handle, "kept.txt", kOpenLooseFileName, SFILE_ERROR_INVALID_PARAMETER},
      {"every archive at once", 0, "kept.txt", 0, SFILE_ERROR_INVALID_PARAMETER},
      {"an unknown name", archive.handle, "missing.txt", 0, SFILE_ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SFileRemoveFile(c.handle, c.entry, c.flags), kFileResultFailed);
    EXPECT_EQ(SFileGetLastError(), c.error);
  }
  TestArchive readOnly({.writable = false});
  readOnly.AddEntry("kept.txt", Make(Kind::Text, 10), 10, kFileExists);
  EXPECT_EQ(SFileRemoveFile(readOnly.handle, "kept.txt", 0), kFileResultFailed);
  EXPECT_EQ(SFileGetLastError(), Corvanta::Error::kArchiveIoFailed);
  // The refused removal must leave the entry findable.
  EXPECT_EQ(SFileHasFile(readOnly.handle, "kept.txt", 0, nullptr), kLookupArchived);
}

TEST(ArchivedFileRemove, TheLastDataGivesBackItsSpace) {
  TestArchive archive;
  ASSERT_TRUE(WriteWhole(archive.handle, "first.bin", Make(Kind::Random, 100, 1), 0));
  ASSERT_TRUE(WriteWhole(archive.handle, "last.bin", Make(Kind::Random, 100, 2), 0));
  // Block indexes follow the order of writing, so entry 1 is last.bin.
  const uint64_t lastAt = archive.Entry(1).position;
  ASSERT_EQ(archive.object->usedEnd, lastAt + 100);
  // Data before the end stays as a free area of its size.
  EXPECT_EQ(SFileRemoveFile(archive.handle, "first.bin", 0), kFileResultArchived);
  EXPECT_EQ(archive.Entry(0).storedSize, 100u);
  EXPECT_FALSE(archive.Entry(0).flags & kFileExists);
  EXPECT_EQ(archive.object->usedEnd, lastAt + 100);
  EXPECT_EQ(SFileRemoveFile(archive.handle, "last.bin", 0), kFileResultArchived);
  EXPECT_EQ(archive.object->usedEnd, lastAt);
  // Its bytes now lie outside the used range, so the entry may no longer lay claim to them, unlike
  // entry 0, which still describes its gap.
  EXPECT_EQ(archive.Entry(1).storedSize, 0u);
}

TEST(DeleteMarker, HidesTheNameInEveryArchiveBelow) {
  // The archive with priority 10 is asked before the one with 5, so the marker is met first.
  TestArchive low({.priority = 5});
  TestArchive high({.priority = 10});
  low.AddEntry("shared.txt", Make(Kind::Text, 10), 10, kFileExists);
  ASSERT_TRUE(SFileCreateDeleteMarker(high.handle, "shared.txt"));
  const FileEntry marker = high.Entry(0);
  // A marker is an entry that exists, with the marker bit added; testing kFileExists alone would
  // take it for a file.
  EXPECT_EQ(marker.flags & (kFileExists | kFileDeleteMarker), kFileExists | kFileDeleteMarker);
  EXPECT_EQ(Corvanta::Varko::GetFileBlockEntry(0, "shared.txt", nullptr, 0, nullptr, nullptr, nullptr, nullptr, -1),
            kLookupDeleted);
  // The public call reports a marked name as simply not found, where the lower lookup above says
  // deleted.
  EXPECT_EQ(SFileHasFile(0, "shared.txt", 0, nullptr), kLookupNotFound);
  ArchiveFileHandle* cell = nullptr;
  EXPECT_EQ(SFileOpenFile(0, "shared.txt", 0, &cell), kFileResultFailed);
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_FILE_NOT_FOUND);
  // The archive below still has it for those who ask it.
  EXPECT_EQ(ReadWhole(low.handle, "shared.txt"), Make(Kind::Text, 10));
}

class ArchivedFileCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unlike the target's step in its second value, so that stored bytes found equal after a copy
    // point to bytes carried over, not compressed again.
    source.object->compressionList = {{System_SComp::kMaskZlib, 1}};
    ASSERT_TRUE(WriteWhole(source.handle, "src.txt", content, kFileCompress));
    FileEntry& entry = source.object->blockTable[0];
    // Planted values that do not come from the content: a fast copy must carry them along, while a
    // slow one ends with crc32 0.
    entry.crc32 = 0x12345678;
    entry.md5[0] = 0xEE;
    ASSERT_EQ(SFileOpenFile(source.handle, "src.txt", 0, &cell), kFileResultArchived);
  }
  // Runs before the member archives are destroyed, so the file is closed while its archive is
  // still open.
  void TearDown() override { EXPECT_TRUE(SFileCloseFile(cell)); }

  Bytes StoredBytes(const TestArchive& archive, const FileEntry& entry) {
    // The position serves directly as a device offset, which holds only because both archives have
    // header offset 0.
    const auto begin = archive.device.bytes.begin() + int64_t(entry.position);
    return Bytes(begin, begin + int64_t(entry.storedSize));
  }

  const Bytes content = Make(Kind::Text, 3 * 4096 + 10, 4);
  TestArchive source;
  TestArchive target{{.priority = 1}};
  ArchiveFileHandle* cell = nullptr;
};

TEST_F(ArchivedFileCopy, FastCopiesKeepTheStoredBytesAndTheEntry) {
  ASSERT_TRUE(SFileCanCopyFileFast(cell, target.handle, 0, 0));
  ASSERT_TRUE(SFileCopyFile(cell, target.handle, "dst.txt", 0, 0));
  const FileEntry from = source.Entry(0), to = target.Entry(0);
  EXPECT_EQ(to.crc32, from.crc32);
  EXPECT_EQ(to.md5[0], from.md5[0]);
  EXPECT_EQ(to.flags, from.flags);
  EXPECT_EQ(to.fileSize, from.fileSize);
  EXPECT_EQ(StoredBytes(target, to), StoredBytes(source, from));
  EXPECT_EQ(ReadWhole(target.handle, "dst.txt"), content);
}

TEST_F(ArchivedFileCopy, SlowCopiesAreWrittenByTheTargetsOwnLayers) {
  // A start offset rules out the fast way, since the stored sectors begin at byte 0 of the
  // content. Of 12298 bytes, 12288 remain, exactly three sectors that are cut differently from the
  // source's.
  ASSERT_FALSE(SFileCanCopyFileFast(cell, target.handle, 0, 10));
  ASSERT_TRUE(SFileCopyFile(cell, target.handle, "dst.txt", kFileCompress, 10));
  const FileEntry to = target.Entry(0);
  EXPECT_EQ(to.fileSize, content.size() - 10);
  EXPECT_EQ(to.crc32, 0u);
  EXPECT_EQ(ReadWhole(target.handle, "dst.txt"), Bytes(content.begin() + 10, content.end()));
}

TEST_F(ArchivedFileCopy, FastCopiesNeedMatchingArchivesAndPlainEntries) {
  TestArchive otherSectors({.sectorSize = 8192, .priority = 2});
  EXPECT_FALSE(SFileCanCopyFileFast(cell, otherSectors.handle, 0, 0));
  EXPECT_FALSE(SFileCanCopyFileFast(cell, target.handle, kFileDelta, 0));
  // One further flag bit on the open file is enough to refuse what the same call otherwise allows;
  // it is cleared again before the file is closed.
  cell->io->entry.flags |= 0x00010000;
  EXPECT_FALSE(SFileCanCopyFileFast(cell, target.handle, 0, 0));
  cell->io->entry.flags &= ~0x00010000u;
}

TEST_F(ArchivedFileCopy, ACopyThatCannotWriteLeavesNoEntry) {
  // From 0 the fast copy is tried and then the slow one, from 10 only the slow one; both must
  // clean up after themselves.
  for (uint64_t start : {uint64_t(0), uint64_t(10)}) {
    SCOPED_TRACE(start ? "slow" : "fast, then slow");
    target.device.failWrites = true;
    EXPECT_FALSE(SFileCopyFile(cell, target.handle, "dst.txt", 0, start));
    target.device.failWrites = false;
    EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_COPY_WRITE_FAILED);
    EXPECT_EQ(SFileHasFile(target.handle, "dst.txt", 0, nullptr), kLookupNotFound);
    EXPECT_FALSE(Listed(target.object, "dst.txt"));
    // A negative index means no slot. The hash table is checked as well as the lookup and the
    // list, so that no half-made entry remains in any of them.
    EXPECT_LT(Corvanta::Varko::FindHashEntry(target.object, "dst.txt", true), 0);
  }
}

}  // namespace
