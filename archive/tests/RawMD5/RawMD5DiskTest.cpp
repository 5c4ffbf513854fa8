// Archives created with a raw chunk size, on disk: every file written gets its digest table, every
// read is checked, and a damaged file of a streamed archive is fetched again and read.
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Test/TempDir.h"
#include "Open/ArchiveFiles.h"
#include "RawMD5/RawChunkFixtures.h"
#include "Storage/FakeStreaming.h"

namespace {

using namespace RawChunkTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;

constexpr uint32_t kChunk = 4096;

class RawChunkDisk : public Corvanta::Test::TempDirTest {
 protected:
  std::string Path() const { return temp.Join("chunks.vrk"); }

  // The local file reference is released before returning, and the tests go on writing through the
  // archive, so the archive has to keep the file open by itself.
  ArchiveHandle Create() {
    ArchiveFileHandle* file = nullptr;
    EXPECT_TRUE(System_Varko::OpenDiskFileIO(Path().c_str(), System_Varko::kOpenFileRead, &file));
    SFileCreateParams params;
    SFileInitCreateParams(&params);
    params.rawChunkSize = kChunk;
    ArchiveHandle handle = 0;
    EXPECT_TRUE(SFileCreateArchive(file, Path().c_str(), 0, 0, &handle, &params));
    EXPECT_TRUE(System_Varko::ReleaseIOHandle(&file));
    return handle;
  }
  ArchiveHandle Open() {
    ArchiveHandle handle = 0;
    EXPECT_TRUE(SFileOpenArchive(Path().c_str(), 0, 0, &handle));
    return handle;
  }

  // Three and a half chunks are 14336 bytes, so the file needs four digests and the last one
  // covers only 2048 bytes.
  const Bytes noise = Make(Kind::Random, 3 * kChunk + kChunk / 2, 1);
  const Bytes text = Make(Kind::Text, 5 * kChunk + 77, 2);
};

TEST_F(RawChunkDisk, WrittenFilesCarryTheirDigestsAndAreRepairedFromTheStreamingStorage) {
  ArchiveHandle archive = Create();
  ASSERT_TRUE(FilesTest::WriteWhole(archive, "plain.bin", noise, 0));
  ASSERT_TRUE(FilesTest::WriteWhole(archive, "Data\\text.txt", text, kFileCompress));
  ASSERT_TRUE(SFileCloseArchive(archive));
  // Taken after the close, once everything is on disk. The same bytes later serve as the source of
  // the repair and as the expected result of it.
  const Bytes clean = ArchiveFiles::Read(Path());

  archive = Open();
  FileEntry entry{};
  ASSERT_TRUE(SFileGetFileEntry(archive, "plain.bin", nullptr, 0, nullptr, nullptr, &entry));
  // Entry positions count from the archive header, so the header's offset is added to get an
  // offset in the disk file.
  const uint64_t at = ArchiveFiles::ArchiveOf(archive)->headerOffset + entry.position;
  ASSERT_EQ(entry.storedSize, noise.size());
  EXPECT_EQ(Slice(clean, at, noise.size()), noise);
  EXPECT_EQ(Slice(clean, at + noise.size(), 4 * 16), Digests(noise, kChunk));
  EXPECT_EQ(FilesTest::ReadWhole(archive, "plain.bin"), noise);
  EXPECT_EQ(FilesTest::ReadWhole(archive, "Data\\text.txt"), text);
  ASSERT_TRUE(SFileCloseArchive(archive));

  Bytes damaged = clean;
  // Flips one bit at byte 8201 of the file, which lies in chunk 2, the block the repair log has to
  // name.
  damaged[at + 2 * kChunk + 9] ^= 0x08;
  ArchiveFiles::Write(temp, "chunks.vrk", damaged);
  archive = Open();
  // With no streaming storage tracking the file there is nowhere to fetch a good copy from, so the
  // failed check ends the read.
  EXPECT_TRUE(FilesTest::ReadWhole(archive, "plain.bin").empty());
  {
    StorageTest::FakeStreaming streaming;
    StorageTest::FakeStorageFile* storage =
        streaming.Track(ArchiveFiles::ArchiveOf(archive)->io->io->coreFile, true);
    storage->ServeFrom(clean, Path());
    RepairLog log;
    EXPECT_EQ(FilesTest::ReadWhole(archive, "plain.bin"), noise);
    // A single fetch of 4096 bytes: the damaged chunk is replaced, not the whole file.
    EXPECT_EQ(log.Count("for MD5 block #2, amount = 4096"), 1u);
  }
  // Compared while the archive is still open: the repair itself writes the good chunk back to
  // disk, without waiting for the close.
  EXPECT_EQ(ArchiveFiles::Read(Path()), clean);
  ASSERT_TRUE(SFileCloseArchive(archive));
}

}  // namespace
