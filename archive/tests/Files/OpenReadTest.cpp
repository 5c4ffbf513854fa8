// Opening names and reading open files: results of the open, the end of a file, seeks, whole loads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Corvanta/Test/TempDir.h"
#include "Files/FileFixtures.h"

namespace {

using namespace FilesTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;

// Entries are placed straight into a TestArchive, opened by name and read through the SFile calls,
// with the layer below called directly where a read needs its own position. The fixture keeps one
// plain 100-byte file open, so the tests on it can work with small exact positions; the file
// pointer it carries moves with seeks and successful reads. The later tests build their own
// archives for refused opens, null handles, whole loads, a failing device, several threads and
// loose files on disk.
class ArchivedFileRead : public ::testing::Test {
 protected:
  void SetUp() override {
    content = Make(Kind::Text, 100, 3);
    archive.AddEntry("hundred.txt", content, content.size(), kFileExists);
    ASSERT_EQ(SFileOpenFile(archive.handle, "hundred.txt", 0, &cell), kFileResultArchived);
  }
  void TearDown() override { EXPECT_TRUE(SFileCloseFile(cell)); }

  TestArchive archive;
  Bytes content;
  ArchiveFileHandle* cell = nullptr;
};

TEST_F(ArchivedFileRead, AtTheEndOnlyACountedReadSucceeds) {
  uint8_t buffer[10];
  // Starts at 7 so that the 0 expected below must have been written by the call.
  uint32_t count = 7;
  SFileSetFilePointer(cell, 0, kSeekEnd);
  EXPECT_TRUE(SFileReadFile(cell, buffer, sizeof buffer, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(SFileGetLastError(), Corvanta::Error::kArchiveEndOfFile);
  // With no count to fill in, the caller could not learn that nothing was read, so the same read
  // fails.
  EXPECT_FALSE(SFileReadFile(cell, buffer, sizeof buffer, nullptr));
  // The layer below refuses a position past the end outright.
  EXPECT_FALSE(System_Varko::IOHandleRead(cell, buffer, 101, 1, nullptr));
  // Position 100 equals the file size and still counts as the end, whereas 101 lies beyond it.
  EXPECT_TRUE(System_Varko::IOHandleRead(cell, buffer, 100, 1, &count));
  EXPECT_EQ(count, 0u);
}

TEST_F(ArchivedFileRead, AShortReadSucceedsWithWhatWasLeft) {
  Bytes buffer(100);
  uint32_t count = 0;
  // 100 bytes are asked for at position 60, where 40 are left.
  SFileSetFilePointer(cell, 60, kSeekBegin);
  EXPECT_TRUE(SFileReadFile(cell, buffer.data(), 100, &count));
  EXPECT_EQ(count, 40u);
  EXPECT_EQ(SFileGetLastError(), Corvanta::Error::kArchiveEndOfFile);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 40), Bytes(content.begin() + 60, content.end()));
  // The pointer advances by the 40 bytes delivered, not the 100 requested.
  EXPECT_EQ(SFileSetFilePointer(cell, 0, kSeekCurrent), 100u);
}

TEST_F(ArchivedFileRead, SeeksFromEachBase) {
  struct Case {
    const char* name;
    uint64_t from;
    int64_t distance;
    uint32_t method;
    uint32_t expected;
  } cases[] = {
      {"back past the start", 4, -10, kSeekCurrent, 0},
      {"forward from here", 10, 5, kSeekCurrent, 15},
      {"from the start", 70, 50, kSeekBegin, 50},
      {"back from the end", 3, -10, kSeekEnd, 90},
      {"an unknown method counts from the start", 30, 8, 7, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SFileSetFilePointer(cell, int64_t(c.from), kSeekBegin);
    EXPECT_EQ(SFileSetFilePointer(cell, c.distance, c.method), c.expected);
    uint8_t byte = 0;
    uint32_t count = 0;
    // Reading one byte shows that the pointer really stands where the seek said. Going back 10
    // from 4 stops at 0, and 10 before the end of 100 bytes is 90.
    ASSERT_TRUE(SFileReadFile(cell, &byte, 1, &count));
    EXPECT_EQ(byte, content[c.expected]);
  }
}

TEST(ArchivedFileOpen, RefusesEntriesItCannotRead) {
  TestArchive archive;
  const Bytes bytes = Make(Kind::Text, 50, 1);
  archive.AddEntry("short.txt", bytes, 80, kFileExists);  // plain, yet smaller than its file
  archive.AddEntry("absent.txt", bytes, 50, 0);           // the exists bit is clear
  ArchiveFileHandle* cell = nullptr;
  EXPECT_EQ(SFileOpenFile(archive.handle, "short.txt", 0, &cell), kFileResultFailed);
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_FILE_INVALID);
  EXPECT_EQ(cell, nullptr);
  EXPECT_EQ(SFileOpenFile(archive.handle, "absent.txt", 0, &cell), kFileResultFailed);
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ArchiveTest::Newest().text, "SFileOpenFileEx - absent.txt");
}

TEST(ArchivedFileOpen, AnEmptyCellIsNoFile) {
  uint8_t byte;
  // Not 0 beforehand, so the check shows that even a refused read clears the count.
  uint32_t count = 5;
  EXPECT_FALSE(SFileReadFile(nullptr, &byte, 1, &count));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_HANDLE);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(SFileCloseFile(nullptr));
  // All bits set means failure here, which keeps it apart from the size 0 of an empty file.
  EXPECT_EQ(SFileGetFileSize(nullptr), ~uint64_t(0));
  EXPECT_EQ(SFileGetFileCompressedSize(nullptr), ~uint64_t(0));
  EXPECT_EQ(SFileGetFileArchive(nullptr), 0u);
}

TEST(ArchivedFileOpen, LoadsAWholeFileWithExtraZeros) {
  TestArchive archive;
  const Bytes bytes = Make(Kind::Text, 3000, 2);
  archive.AddEntry("whole.txt", bytes, bytes.size(), kFileExists);
  void* buffer = nullptr;
  uint64_t size = 0;
  // The 4 asks for extra bytes behind the content. They are not part of the reported size, so 3004
  // bytes may be read while size says 3000.
  ASSERT_TRUE(SFileLoadWholeFile(archive.handle, "whole.txt", &buffer, &size, 4, 0));
  ASSERT_EQ(size, bytes.size());
  const auto* loaded = static_cast<const uint8_t*>(buffer);
  EXPECT_EQ(Bytes(loaded, loaded + size), bytes);
  EXPECT_EQ(Bytes(loaded + size, loaded + size + 4), Bytes(4, 0));
  EXPECT_TRUE(SFileFreeBuffer(buffer));
  EXPECT_FALSE(SFileLoadWholeFile(archive.handle, "missing.txt", &buffer, &size, 0, 0));
  // The variable still held the freed buffer; a failed load resets it, so nobody can free that
  // memory twice.
  EXPECT_EQ(buffer, nullptr);
}

TEST(ArchivedFileOpen, AFailedReadCostsAWritableArchiveNothing) {
  TestArchive archive;
  const Bytes bytes = Make(Kind::Text, 200, 2);
  archive.AddEntry("kept.txt", bytes, bytes.size(), kFileExists);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "kept.txt", 0, &cell), kFileResultArchived);
  // Switched on after the open, so that only the read can fail.
  archive.device.failReads = true;
  uint8_t buffer[200];
  uint32_t count = 0;
  EXPECT_FALSE(SFileReadFile(cell, buffer, sizeof buffer, &count));
  // A failed read leaves the pointer at the start, where a retry would begin.
  EXPECT_EQ(SFileSetFilePointer(cell, 0, kSeekCurrent), 0u);
  archive.device.failReads = false;
  EXPECT_TRUE(SFileCloseFile(cell));
  EXPECT_EQ(ReadWhole(archive.handle, "kept.txt"), bytes);
}

TEST(ArchivedFileOpen, ALockedHandleServesReadersOnSeveralThreads) {
  TestArchive archive;
  const Bytes content = Make(Kind::Text, 8 * 4096, 6);
  archive.AddEntry("shared.txt", BuildSectored(content, {}).stored, content.size(), kFileExists | kFileCompress);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "shared.txt", kOpenLock, &cell), kFileResultArchived);
  std::vector<std::thread> readers;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      // Each thread starts 1000 bytes after the one before and moves on by 5000. The read at 3000
      // runs to 5999 and so crosses the sector boundary at 4096. Every read names its own offset,
      // so the threads do not depend on a shared file pointer.
      for (uint32_t offset = uint32_t(t) * 1000; offset + 3000 < content.size(); offset += 5000) {
        uint8_t bytes[3000];
        uint32_t count = 0;
        if (!System_Varko::IOHandleRead(cell, bytes, offset, sizeof bytes, &count) || count != sizeof bytes ||
            std::memcmp(bytes, content.data() + offset, count) != 0)
          ++mismatches;
      }
    });
  }
  // The threads use the handle and the local buffers by reference, so they must end before the
  // close.
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_TRUE(SFileCloseFile(cell));
}

class LooseFileOpen : public Corvanta::Test::TempDirTest {
 protected:
  // The base path belongs to no archive handle, so it would outlast the test and its temporary
  // folder if this call did not replace it.
  void TearDown() override { EXPECT_TRUE(SFileSetBasePath("")); }
};

TEST_F(LooseFileOpen, ALooseFileAtTheBasePathWins) {
  TestArchive archive;
  archive.AddEntry("data\\note.txt", Make(Kind::Text, 10, 1), 10, kFileExists);
  // Written without the data folder: kOpenLooseFileName looks for the bare file name under the
  // base path.
  temp.WriteFile("note.txt", "loose bytes");
  ASSERT_TRUE(SFileSetBasePath(temp.c_str()));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "data\\note.txt", kOpenLooseFileName, &cell), kFileResultLoose);
  // Zeroed, so the 11 bytes read end in a terminator for the string comparison.
  char text[32] = {};
  uint32_t count = 0;
  EXPECT_TRUE(SFileReadFile(cell, text, sizeof text, &count));
  EXPECT_STREQ(text, "loose bytes");
  EXPECT_TRUE(SFileCloseFile(cell));
  // Without a loose mode the archive answers.
  EXPECT_EQ(ReadWhole(archive.handle, "data\\note.txt"), Make(Kind::Text, 10, 1));
}

}  // namespace
