// Delta files before their patches apply: metadata blocks that fail, the neutral stack, patches that
// cannot be a delta file's, the raw patch data of archive flag 0x2000, and the operations a delta
// file refuses while its metadata is unread.
#include <gtest/gtest.h>

#include "Delta/DeltaFixtures.h"
#include "RawMD5/RawChunkFixtures.h"

namespace {

using namespace DeltaTest;
using FilesTest::ArchiveSpec;
using FilesTest::ReadWhole;
using FilesTest::RecordedSince;
using FilesTest::TestArchive;
using FilesTest::WriteWhole;
namespace E = Corvanta::Error;

// The lengths differ, 300 and 400 bytes, so a size check can tell the patched file from the base
// it was made from.
const Bytes kOld = Make(Kind::Text, 300, 1);
const Bytes kNew = Make(Kind::Text, 400, 2);

// Reports the layers of the handle's current stack. The tests compare it before and after the
// metadata block is read: kLayerMetadata marks a block still to be read, kLayerDelta a file whose
// block was accepted.
uint32_t StackFlags(ArchiveFileHandle* cell) {
  uint32_t flags = 0;
  EXPECT_TRUE(System_Varko::GetIOStackFlags(cell->io->stack, &flags));
  return flags;
}

// Every case meets the same damaged entry twice. With kOpenDeltaMetadata the open reads the block
// and fails itself; without it the open succeeds and the first read fails, with the same text and
// code.
TEST(DeltaMetadata, ABadBlockFailsTheFirstReadOrTheOpenThatReadsIt) {
  // The digest takes bytes 12 to 27 of the block, so the 20-byte cut below keeps the marker and
  // the size but just 8 bytes of the digest.
  const Bytes stored = StoredDelta(PatchOf(kOld, kNew));
  Bytes zeroSize = stored;
  // Bytes 8 to 11 hold the patch's size. Marker and digest stay valid, so the zero size is the one
  // thing wrong.
  Corvanta::ByteOrder::StoreLe32(zeroSize.data() + 8, 0);
  struct Case {
    const char* name;
    Bytes stored;
    uint32_t code;
    // The corruption text shows byte 2 and then the marker as a signed number: 0x40000000 prints
    // as 1073741824, and a marker with the top bit set prints negative.
    const char* text;
    bool neutral;  // the delta open failed: every later operation fails
    uint32_t openFlags;
  } cases[] = {
      {"7 bytes", Bytes(stored.begin(), stored.begin() + 7), E::kArchiveIoFailed, "read incomplete 7", false, 0},
      {"20 bytes: no MD5", Bytes(stored.begin(), stored.begin() + 20), E::kArchiveIoFailed, "read incomplete 20",
       false, 0},
      {"byte 2 not 0", StoredDelta(PatchOf(kOld, kNew), 1), E::kArchiveCorrupt, "meta corrupted 1 -2147483648", false,
       0},
      {"another marker", StoredDelta(PatchOf(kOld, kNew), 0, 0x40000000), E::kArchiveCorrupt,
       "meta corrupted 0 1073741824", false, 0},
      {"delta size 0", zeroSize, E::kArchiveInvalidParameter, "m_deltaSize is 0", true, 0},
      {"delta size 0, locked", zeroSize, E::kArchiveInvalidParameter, "m_deltaSize is 0", true, kOpenLock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive archive;
    // The entry announces 400 bytes however short the stored data is; this is the size the handle
    // reports before its block is read.
    archive.AddEntry(kName, c.stored, kNew.size(), kFileExists | kFileDelta);
    int32_t since = ArchiveTest::NewestIndex();
    ArchiveFileHandle* cell = nullptr;
    EXPECT_EQ(SFileOpenFile(archive.handle, kName, c.openFlags | kOpenDeltaMetadata, &cell), kFileResultFailed);
    EXPECT_TRUE(RecordedSince(since, c.text, c.code));

    ASSERT_EQ(SFileOpenFile(archive.handle, kName, c.openFlags, &cell), kFileResultArchived);
    EXPECT_EQ(SFileGetFileSize(cell), kNew.size()) << "the entry's size until the block is read";
    // Taken again, because the failed open has already recorded the same text and code; with the
    // old index the check after the read would pass without the read recording a thing.
    since = ArchiveTest::NewestIndex();
    Bytes bytes(kNew.size());
    uint32_t count = 0;
    EXPECT_FALSE(SFileReadFile(cell, bytes.data(), uint32_t(bytes.size()), &count));
    EXPECT_TRUE(RecordedSince(since, c.text, c.code));
    // A zero delta size puts the handle on the neutral stack, where the size is unknown and
    // reading again fails too. The other cases keep the metadata layer, as if the block had never
    // been read.
    if (c.neutral) {
      EXPECT_EQ(cell->io->stack, System_Varko::GetIOStack(0));
      EXPECT_EQ(SFileGetFileSize(cell), ~uint64_t(0));
      EXPECT_FALSE(SFileReadFile(cell, bytes.data(), uint32_t(bytes.size()), &count)) << "no end of file either";
    } else {
      EXPECT_EQ(StackFlags(cell), System_Varko::kLayerArchivedFile | System_Varko::kLayerMetadata);
    }
    // Closing has to succeed in both outcomes, also for a handle on the neutral stack.
    EXPECT_TRUE(SFileCloseFile(cell));
  }
}

// A patch from kOld to kOld carries the same MD5 for source and target. Writing it succeeds; it is
// the read that rejects it.
TEST(DeltaMetadata, APatchThatChangesNothingIsNoDeltaFile) {
  TestArchive base{ArchiveSpec{.priority = 1}};
  TestArchive top{ArchiveSpec{.priority = 2}};
  ASSERT_TRUE(WriteWhole(base.handle, kName, kOld, 0));
  ASSERT_TRUE(WriteDelta(top.handle, PatchOf(kOld, kOld)));
  const int32_t since = ArchiveTest::NewestIndex();
  // The base holds 300 bytes under this name, so an empty result means that the read failed and
  // did not fall back to the base's file.
  EXPECT_TRUE(ReadWhole(top.handle, kName).empty());
  EXPECT_TRUE(RecordedSince(since, "source and target MD5 are equal", E::kArchiveCorrupt));
}

TEST(DeltaMetadata, ArchiveFlag2000ReadsThePatchDataAndItsSize) {
  TestArchive base{ArchiveSpec{.priority = 1}};
  TestArchive top{ArchiveSpec{.priority = 2}};
  const Bytes patch = PatchOf(kOld, kNew);
  ASSERT_TRUE(WriteWhole(base.handle, kName, kOld, 0));
  ASSERT_TRUE(WriteDelta(top.handle, patch));
  // Set on the object after the patch is written, so that only the opens from here on see the
  // flag.
  top.object->flags |= kArchiveDeltaRaw;
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(top.handle, kName, 0, &cell), kFileResultArchived);
  EXPECT_EQ(StackFlags(cell), System_Varko::kLayerArchivedFile | System_Varko::kLayerDelta)
      << "the block is read at open";
  // The size counts the patch alone; the metadata block in front of it in the stored data is left
  // out.
  EXPECT_EQ(SFileGetFileSize(cell), patch.size());
  EXPECT_TRUE(SFileCloseFile(cell));
  EXPECT_EQ(ReadWhole(top.handle, kName), patch);

  // Open flag 0x2000 reads the block at open too, but the file reads patched.
  top.object->flags &= ~kArchiveDeltaRaw;
  ASSERT_EQ(SFileOpenFile(top.handle, kName, kOpenDeltaMetadata, &cell), kFileResultArchived);
  EXPECT_EQ(StackFlags(cell), System_Varko::kLayerArchivedFile | System_Varko::kLayerDelta);
  EXPECT_EQ(SFileGetFileSize(cell), kNew.size());
  EXPECT_TRUE(SFileCloseFile(cell));
  EXPECT_EQ(ReadWhole(top.handle, kName), kNew);
}

// Both archives keep digests of 512-byte raw chunks, so a changed byte is noticed even where the
// metadata block's own checks would let it pass.
TEST(DeltaMetadata, TheBlockIsReadThroughTheRawChunkChecks) {
  TestArchive base{ArchiveSpec{.priority = 1, .rawChunkSize = 512}};
  TestArchive top{ArchiveSpec{.priority = 2, .rawChunkSize = 512}};
  ASSERT_TRUE(WriteWhole(base.handle, kName, kOld, 0));
  ASSERT_TRUE(WriteDelta(top.handle, PatchOf(kOld, kNew)));
  // Reading once before the damage shows that the later failure comes from the flipped bit and not
  // from the set-up.
  ASSERT_EQ(ReadWhole(top.handle, kName), kNew);
  // Byte 1 of the block means nothing to the block itself; only the chunk's digest notices it.
  uint8_t& unused = top.device.bytes[top.Entry(0).position + 1];
  // Flips the lowest bit. The same XOR further down restores the byte, and the read then succeeds,
  // so a failed check leaves nothing behind in the archive. `unused` refers into the device's
  // bytes: nothing that resizes them may run between the two flips.
  unused ^= 1;
  const int32_t since = ArchiveTest::NewestIndex();
  EXPECT_TRUE(ReadWhole(top.handle, kName).empty());
  EXPECT_TRUE(RecordedSince(since, "ValidateBlock", E::kArchiveFileInvalid));
  unused ^= 1;
  EXPECT_EQ(ReadWhole(top.handle, kName), kNew);
}

// No read happens here, so the block stays unread throughout. Writing, resizing and asking for the
// physical span all fail, while the size is still answered from the entry.
TEST(DeltaMetadata, UntilItsBlockIsReadADeltaFileRefusesWhatNeedsItsHandler) {
  TestArchive archive;
  archive.AddEntry(kName, StoredDelta(PatchOf(kOld, kNew)), kNew.size(), kFileExists | kFileDelta);
  ArchiveFileHandle* cell = nullptr;
  // Opened for writing, so that the refusals below cannot be blamed on the open mode.
  ASSERT_EQ(SFileOpenFile(archive.handle, kName, kOpenReadWrite, &cell), kFileResultArchived);
  EXPECT_FALSE(SFileWriteFile(cell, kNew.data(), 10));
  EXPECT_FALSE(SFileSetFileSize(cell, kNew.size() + 10));
  uint64_t offset = 0;
  // The span of bytes 0 to 9 lies well inside the 400-byte file, so its range is no reason to
  // refuse it.
  uint32_t length = 10;
  EXPECT_FALSE(System_Varko::IOHandleGetPhysicalSpan(cell, &offset, &length, 0));
  EXPECT_EQ(SFileGetFileSize(cell), kNew.size());
  EXPECT_TRUE(SFileCloseFile(cell));
}

}  // namespace
