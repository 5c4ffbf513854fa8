// Writing delta files: read back from archives written back to disk whatever checksums the archive
// keeps, patches written in pieces beside other files, patches shorter than announced, and writes
// the disk refuses.
#include <gtest/gtest.h>

#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "Delta/DeltaFixtures.h"

namespace {

using namespace DeltaTest;
using FilesTest::ArchiveSpec;
using FilesTest::ReadWhole;
using FilesTest::TestArchive;
using FilesTest::WriteWhole;

// kNew is the 5000 bytes of kOld with 2 added to every 97th byte (offsets 0 to 4947, 52 bytes in
// all), followed by 1000 bytes of new text.
const Bytes kOld = Make(Kind::Text, 5000, 1);
const Bytes kNew = Versions::Grown(kOld, 6000, 2);

// One choice of checksums for an archive: the name ends the test's name, the flags go to
// SFileSetChecksumFlags.
struct Sums {
  const char* name;
  uint32_t flags;
};

// GoogleTest allows only letters, digits and underscores in these names, and they must be unique
// within the suite.
std::string SumsName(const ::testing::TestParamInfo<Sums>& info) { return info.param.name; }

class DeltaOnDisk : public Corvanta::Test::TempDirTest, public ::testing::WithParamInterface<Sums> {
 protected:
  // Checks with EXPECT because ASSERT cannot be used in a function that returns a value. The disk
  // handle is released here while the archive stays in use, so the caller has only the archive to
  // close.
  ArchiveHandle Create(const char* file, uint32_t priority) {
    ArchiveFileHandle* io = nullptr;
    EXPECT_TRUE(System_Varko::OpenDiskFileIO(temp.Join(file).c_str(), System_Varko::kOpenFileRead, &io));
    ArchiveHandle handle = 0;
    EXPECT_TRUE(SFileCreateArchive(io, temp.Join(file).c_str(), priority, 0, &handle));
    EXPECT_TRUE(System_Varko::ReleaseIOHandle(&io));
    // Must come before the first file is written, so that every entry is made under the checksums
    // being tested.
    EXPECT_TRUE(SFileSetChecksumFlags(handle, GetParam().flags));
    return handle;
  }
  ArchiveHandle Open(const char* file, uint32_t priority) {
    ArchiveHandle handle = 0;
    EXPECT_TRUE(SFileOpenArchive(temp.Join(file).c_str(), priority, 0, &handle));
    return handle;
  }
};

// Writes both archives, closes them and opens them again, so the patched result depends only on
// what reached the disk. The base has to be open beside the delta archive, since the patch needs
// the old contents.
TEST_P(DeltaOnDisk, AWrittenDeltaFileReadsBackAsThePatchedFile) {
  ArchiveHandle base = Create("base.vrk", 1);
  ArchiveHandle delta = Create("delta.vrk", 2);
  ASSERT_TRUE(WriteWhole(base, kName, kOld, kFileCompress));
  // After the first 64 bytes the patch goes in by pieces of 500, so the writer has to carry its
  // state over several calls.
  ASSERT_TRUE(WriteDelta(delta, PatchOf(kOld, kNew), 0, 500));
  ASSERT_TRUE(SFileCloseArchive(delta));
  ASSERT_TRUE(SFileCloseArchive(base));

  base = Open("base.vrk", 1);
  delta = Open("delta.vrk", 2);
  EXPECT_EQ(ReadWhole(delta, kName), kNew);
  FileEntry entry{};
  ASSERT_TRUE(SFileGetFileEntry(delta, kName, nullptr, 0, nullptr, nullptr, &entry));
  // SFileCreateFile was given the patch's size, yet the entry must end up with the patched file's
  // 6000 bytes and its MD5, even in the runs whose checksum flags leave MD5 out.
  EXPECT_EQ(entry.fileSize, kNew.size());
  EXPECT_EQ(Bytes(entry.md5, entry.md5 + 16), Md5(kNew));
  EXPECT_EQ(entry.crc32, 0u) << "no sum of the patch data stands for the file's";
  EXPECT_TRUE(SFileCloseArchive(delta));
  EXPECT_TRUE(SFileCloseArchive(base));
}

// The first 64 bytes go through and the disk fills up for the rest, so the failure hits a file
// that is already begun.
TEST_P(DeltaOnDisk, ADeltaFileWhoseWriteFailedIsNotInTheArchive) {
  ArchiveHandle base = Create("base.vrk", 1);
  ArchiveHandle delta = Create("delta.vrk", 2);
  ASSERT_TRUE(WriteWhole(base, kName, kOld, 0));
  const Bytes patch = PatchOf(kOld, kNew);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileCreateFile(delta, kName, uint32_t(patch.size()), kFileDelta, &cell));
  ASSERT_TRUE(SFileWriteFile(cell, patch.data(), 64));
  {
    // Lives in its own block so that the full disk ends with it; the archive close below still has
    // to write.
    Corvanta::Test::FaultInjection faults;
    faults.SetDiskFull(true);
    EXPECT_FALSE(SFileWriteFile(cell, patch.data() + 64, uint32_t(patch.size() - 64)));
    // The close reports the earlier failure as well, so a caller who checks only the close still
    // learns of it.
    EXPECT_FALSE(SFileCloseFile(cell));
  }
  ASSERT_TRUE(SFileCloseArchive(delta));
  // Looking the name up in a reopened archive tests the tables written to disk, not those in
  // memory.
  delta = Open("delta.vrk", 2);
  EXPECT_EQ(SFileHasFile(delta, kName, 0, nullptr), kLookupNotFound);
  EXPECT_TRUE(SFileCloseArchive(delta));
  EXPECT_TRUE(SFileCloseArchive(base));
}

// Runs both tests once per entry, each run named after its Sums, as in
// Checksums/DeltaOnDisk.ADeltaFileWhoseWriteFailedIsNotInTheArchive/Crc32.
INSTANTIATE_TEST_SUITE_P(Checksums, DeltaOnDisk,
                         ::testing::Values(Sums{"Md5", kChecksumCrc32 | kChecksumMd5}, Sums{"Crc32", kChecksumCrc32},
                                           Sums{"None", 0}),
                         SumsName);

// Covers the space a delta file reserves at its creation. The base holds the old contents; each
// test writes the patch into `top` in its own way, where it becomes entry 0.
class DeltaSpace : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteWhole(base.handle, kName, kOld, 0)); }

  TestArchive base{ArchiveSpec{.priority = 1}};
  TestArchive top{ArchiveSpec{.priority = 2}};
  const Bytes patch = PatchOf(kOld, kNew);
  // Random bytes, so that patch data written over them would show when the file is read back.
  const Bytes other = Make(Kind::Random, 3000, 9);
};

// Creating the file must reserve room for the whole patch. If only the 64 bytes written so far
// were held, other.bin could be placed right behind them and the later pieces would overwrite it.
TEST_F(DeltaSpace, APatchWrittenInPiecesKeepsClearOfTheFilesWrittenMeanwhile) {
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileCreateFile(top.handle, kName, uint32_t(patch.size()), kFileDelta, &cell));
  ASSERT_TRUE(SFileWriteFile(cell, patch.data(), 64));
  ASSERT_TRUE(WriteWhole(top.handle, "other.bin", other, 0));
  // Starts at 64, behind the first piece; the last piece is whatever is left, up to 1000 bytes.
  for (size_t at = 64; at < patch.size(); at += 1000)
    ASSERT_TRUE(SFileWriteFile(cell, patch.data() + at, uint32_t(std::min<size_t>(1000, patch.size() - at))));
  ASSERT_TRUE(SFileCloseFile(cell));
  EXPECT_EQ(ReadWhole(top.handle, "other.bin"), other);
  EXPECT_EQ(ReadWhole(top.handle, kName), kNew);
}

TEST_F(DeltaSpace, AWriteBeyondTheReservedSpaceIsRefused) {
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileCreateFile(top.handle, kName, uint32_t(patch.size()), kFileDelta, &cell));
  ASSERT_TRUE(SFileWriteFile(cell, patch.data(), 64));
  ASSERT_TRUE(WriteWhole(top.handle, "other.bin", other, 0));
  // Raises the file's size by 100, so that the last write stays within the size and only the
  // reserved space can refuse it.
  ASSERT_TRUE(SFileSetFileSize(cell, patch.size() + 100));
  ASSERT_TRUE(SFileWriteFile(cell, patch.data() + 64, uint32_t(patch.size() - 64)));
  EXPECT_FALSE(SFileWriteFile(cell, other.data(), 100));
  // Unlike a write the disk refused, this refusal does not spoil the file: the patch was complete
  // before it, so the close succeeds and both files read back.
  ASSERT_TRUE(SFileCloseFile(cell));
  EXPECT_EQ(ReadWhole(top.handle, "other.bin"), other);
  EXPECT_EQ(ReadWhole(top.handle, kName), kNew);
}

TEST_F(DeltaSpace, APatchShorterThanAnnouncedGivesBackTheRest) {
  ArchiveFileHandle* cell = nullptr;
  // Announces 500 bytes more than will be written.
  ASSERT_TRUE(SFileCreateFile(top.handle, kName, uint32_t(patch.size() + 500), kFileDelta, &cell));
  ASSERT_TRUE(SFileWriteFile(cell, patch.data(), uint32_t(patch.size())));
  ASSERT_TRUE(SFileCloseFile(cell));
  const FileEntry entry = top.Entry(0);
  EXPECT_EQ(entry.storedSize, patch.size() + System_Varko::kMetadataBlockSize);
  // The archive's used end must fall back to the end of this entry; otherwise the 500 bytes would
  // stay behind as a gap no entry owns.
  EXPECT_EQ(top.object->usedEnd.load(), entry.position + entry.storedSize);
  EXPECT_EQ(ReadWhole(top.handle, kName), kNew);
}

}  // namespace
