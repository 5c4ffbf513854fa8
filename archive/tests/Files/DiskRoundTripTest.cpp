// Archived files through archives on disk: written, written back, opened again and read; changes
// of an archive opened for writing; writes that the disk refuses.
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "Files/FileFixtures.h"
#include "Lookup/Lookup.h"

namespace {

using namespace FilesTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;

// Each test builds an archive at one path in a temporary folder, closes it so that its tables
// reach the disk, opens it again and compares what comes back with the bytes written. Closing
// before reopening is essential: only then do the checks see the disk and not the state of the
// open handle. Create and Open report failure through EXPECT and still return the handle, and the
// three contents are shared by the tests.
class DiskArchive : public Corvanta::Test::TempDirTest {
 protected:
  std::string Path() const { return temp.Join("files.vrk"); }

  ArchiveHandle Create() {
    ArchiveFileHandle* file = nullptr;
    EXPECT_TRUE(System_Varko::OpenDiskFileIO(Path().c_str(), System_Varko::kOpenFileRead, &file));
    ArchiveHandle handle = 0;
    EXPECT_TRUE(SFileCreateArchive(file, Path().c_str(), 0, 0, &handle));
    // The test's own reference ends here, while the archive handle stays in use; the archive does
    // not need this pointer any longer.
    EXPECT_TRUE(System_Varko::ReleaseIOHandle(&file));
    return handle;
  }
  ArchiveHandle Open(uint32_t flags) {
    ArchiveHandle handle = 0;
    EXPECT_TRUE(SFileOpenArchive(Path().c_str(), 0, flags, &handle));
    return handle;
  }

  // The lengths miss sector multiples on purpose: 12411 bytes is 123 past three times 4096, noise
  // at 8199 is 7 past two, and 700 is less than one. Random bytes hardly compress, so noise also
  // covers data that gains nothing from kFileCompress.
  const Bytes text = Make(Kind::Text, 3 * 4096 + 123, 1);
  const Bytes noise = Make(Kind::Random, 2 * 4096 + 7, 2);
  const Bytes small = Make(Kind::Text, 700, 3);
};

TEST_F(DiskArchive, WrittenFilesReadBackAfterTheWriteBack) {
  ArchiveHandle archive = Create();
  ASSERT_TRUE(WriteWhole(archive, "Data\\text.txt", text, kFileCompress));
  ASSERT_TRUE(WriteWhole(archive, "Data\\noise.bin", noise, kFileCompress));
  ASSERT_TRUE(WriteWhole(archive, "small.txt", small, kFileCompress));
  ASSERT_TRUE(WriteWhole(archive, "plain.bin", noise, 0));
  ASSERT_TRUE(WriteWhole(archive, "removed.txt", small, 0));
  ASSERT_TRUE(SFileCreateDeleteMarker(archive, "hidden.txt"));
  // Removed before the close, so the tables written back must already lack the name.
  EXPECT_EQ(SFileRemoveFile(archive, "removed.txt", 0), kFileResultArchived);
  ASSERT_TRUE(SFileCloseArchive(archive));

  archive = Open(0);
  EXPECT_EQ(ReadWhole(archive, "Data\\text.txt"), text);
  EXPECT_EQ(ReadWhole(archive, "Data\\noise.bin"), noise);
  EXPECT_EQ(ReadWhole(archive, "small.txt"), small);
  EXPECT_EQ(ReadWhole(archive, "plain.bin"), noise);
  EXPECT_EQ(SFileHasFile(archive, "removed.txt", 0, nullptr), kLookupNotFound);
  // The lower lookup tells a marker from a missing name: hidden.txt gives kLookupDeleted, while
  // the removed file above gives kLookupNotFound.
  EXPECT_EQ(Corvanta::Varko::GetFileBlockEntry(archive, "hidden.txt", nullptr, 0, nullptr, nullptr, nullptr, nullptr, -1),
            kLookupDeleted);
  Corvanta::Varko::Enumerator* enumerator = nullptr;
  // Only the two names under Data may come back, without their folder; small.txt and plain.bin lie
  // outside it, so the third call must report the end.
  ASSERT_TRUE(SFileOpenArchiveEnumerator(archive, "Data", kEnumFiles, &enumerator));
  char name[64];
  EXPECT_EQ(SFileEnumeratorNext(enumerator, name, sizeof name), kEnumFile);
  EXPECT_STREQ(name, "noise.bin");  // the written-back listfile is sorted
  EXPECT_EQ(SFileEnumeratorNext(enumerator, name, sizeof name), kEnumFile);
  EXPECT_STREQ(name, "text.txt");
  EXPECT_EQ(SFileEnumeratorNext(enumerator, name, sizeof name), kEnumDone);
  EXPECT_TRUE(SFileCloseEnumerator(enumerator));
  EXPECT_TRUE(SFileCloseArchive(archive));
}

TEST_F(DiskArchive, AnArchiveOpenedForWritingTakesNewAndRewrittenFiles) {
  ArchiveHandle archive = Create();
  ASSERT_TRUE(WriteWhole(archive, "old.txt", text, kFileCompress));
  ASSERT_TRUE(WriteWhole(archive, "zeros.bin", Make(Kind::Zeros, 3 * 4096), kFileCompress));
  ASSERT_TRUE(SFileCloseArchive(archive));

  archive = Open(kArchiveWritable);
  ASSERT_TRUE(WriteWhole(archive, "new.txt", small, kFileCompress));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive, "zeros.bin", kOpenInPlace, &cell), kFileResultArchived);
  // 4097 bytes replace 12288. ReadWhole sizes its result by the file's reported size, so the last
  // comparison also fails if the old length survives.
  const Bytes fewer = Make(Kind::Zeros, 4096 + 1);
  EXPECT_TRUE(SFileWriteFile(cell, fewer.data(), uint32_t(fewer.size())));
  EXPECT_TRUE(SFileCloseFile(cell));
  ASSERT_TRUE(SFileCloseArchive(archive));

  archive = Open(0);
  EXPECT_EQ(ReadWhole(archive, "old.txt"), text);
  EXPECT_EQ(ReadWhole(archive, "new.txt"), small);
  EXPECT_EQ(ReadWhole(archive, "zeros.bin"), fewer);
  EXPECT_TRUE(SFileCloseArchive(archive));
}

TEST_F(DiskArchive, AFileTheDiskRefusedIsNotInTheArchive) {
  for (const uint32_t flags : {0u, uint32_t(kFileCompress)}) {
    SCOPED_TRACE(flags ? "sectors" : "plain");
    ArchiveHandle archive = Create();
    ASSERT_TRUE(WriteWhole(archive, "kept.txt", small, flags));
    ArchiveFileHandle* cell = nullptr;
    // Created before the fault starts, so the refusal meets the write and the close of a file
    // already begun.
    ASSERT_TRUE(SFileCreateFile(archive, "refused.txt", uint32_t(text.size()), flags, &cell));
    {
      // The fault is confined to this block because closing the archive below has to write to the
      // same disk and must succeed.
      Corvanta::Test::FaultInjection faults;
      faults.SetDiskFull(true);
      EXPECT_FALSE(SFileWriteFile(cell, text.data(), uint32_t(text.size())));
      EXPECT_FALSE(SFileCloseFile(cell));
    }
    ASSERT_TRUE(SFileCloseArchive(archive));
    archive = Open(0);
    EXPECT_EQ(ReadWhole(archive, "kept.txt"), small);
    EXPECT_EQ(SFileHasFile(archive, "refused.txt", 0, nullptr), kLookupNotFound);
    EXPECT_TRUE(SFileCloseArchive(archive));
  }
}

}  // namespace
