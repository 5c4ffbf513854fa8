// Writing archived files: the sequential rule, sector layouts and their checksums, shrinking
// flushes, in-place rewrites, and the space writers take.
#include <gtest/gtest.h>

#include <cstring>

#include "Corvanta/ByteBuffer.h"

#include "Files/FileFixtures.h"

namespace {

using namespace FilesTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;

// Offset tables and flags expected below are worked out for this sector size. It puts the test
// sizes on or beside a sector boundary: 2 * 4096 + 1 = 8193 bytes, for example, spill one byte
// into a third sector.
constexpr uint32_t kSector = 4096;

// One way of storing a new file: the flags go to SFileCreateFile, and the name labels a failure
// through SCOPED_TRACE. Tests that loop over both check a rule that holds with and without
// sectors.
struct Writer {
  const char* name;
  uint32_t flags;
};
const Writer kWriters[] = {{"plain", 0}, {"sectors", kFileCompress}};

uint32_t BlockOf(ArchiveHandle archive, const char* name) {
  uint32_t block = ~0u;
  // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function returning void.
  // After a failed lookup the test therefore goes on with whatever index is in block.
  EXPECT_EQ(SFileGetFileInfo(archive, name, nullptr, 0, nullptr, &block, -1), kLookupArchived);
  return block;
}

// The offset table a sector writer left at the head of the file's stored data.
std::vector<uint32_t> StoredTable(const TestArchive& archive, const FileEntry& entry, uint32_t count) {
  // One start per sector, then the end of the last sector, then the end of the checksum table
  // behind it. Three sectors give 5 words, or 20 bytes. The count is not checked here, so the
  // caller must know that the file has a table.
  std::vector<uint32_t> table(count + 2);
  std::memcpy(table.data(), archive.device.bytes.data() + entry.position, table.size() * 4);
  return table;
}

// The refused writes must also leave the writer usable: after them the rest of the file goes in at
// offset 100 and the whole reads back intact.
TEST(ArchivedFileWriter, RefusesWritesAtAnyOffsetButTheNext) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    TestArchive archive;
    const Bytes content = Make(Kind::Text, 3 * kSector, 2);
    ArchiveFileHandle* cell = nullptr;
    ASSERT_TRUE(SFileCreateFile(archive.handle, "seq.txt", uint32_t(content.size()), w.flags, &cell));
    ASSERT_TRUE(SFileWriteFile(cell, content.data(), 100));
    // Counted after the first accepted write, so that an equal count later proves the refused
    // writes never reached the device.
    const size_t writes = archive.device.writes.size();
    // 50 lies inside the 100 bytes already written, 200 would leave a gap and 0 would start over.
    // The data passed is right for each offset, so only the offset can be the reason for the
    // refusal.
    for (int64_t at : {int64_t(50), int64_t(200), int64_t(0)}) {
      SFileSetFilePointer(cell, at, kSeekBegin);
      EXPECT_FALSE(SFileWriteFile(cell, content.data() + at, 10));
    }
    SFileSetFilePointer(cell, 100, kSeekBegin);
    // The offset is right this time and only the length is wrong: 100 + 12288 bytes would end 100
    // bytes past the declared size.
    Bytes tooMuch(content.size(), 0);
    EXPECT_FALSE(SFileWriteFile(cell, tooMuch.data(), uint32_t(tooMuch.size())));  // past the file's end
    EXPECT_EQ(archive.device.writes.size(), writes);
    ASSERT_TRUE(SFileWriteFile(cell, content.data() + 100, uint32_t(content.size() - 100)));
    EXPECT_TRUE(SFileCloseFile(cell));
    EXPECT_EQ(ReadWhole(archive.handle, "seq.txt"), content);
  }
}

TEST(ArchivedFileWriter, SectorLayoutFollowsTheFileSize) {
  struct Case {
    const char* name;
    size_t size;
    // Expected layout: true for one unit without an offset table, false for separate sectors
    // behind a table. The two flags checked below must be opposites.
    bool singleUnit;
  } cases[] = {
      {"smaller than a sector", 1000, true},
      {"exactly one sector", kSector, true},
      {"two sectors and a bit", 2 * kSector + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive archive;
    const Bytes content = Make(Kind::Text, c.size, 3);
    ASSERT_TRUE(WriteWhole(archive.handle, "layout.txt", content, kFileCompress));
    const FileEntry entry = archive.Entry(BlockOf(archive.handle, "layout.txt"));
    EXPECT_EQ(bool(entry.flags & kFileSingleUnit), c.singleUnit);
    EXPECT_EQ(bool(entry.flags & kFileSectorCompressed), !c.singleUnit);
    EXPECT_TRUE(entry.flags & kFileExists);
    EXPECT_EQ(entry.fileSize, c.size);
    if (c.singleUnit) {
      // No offset table: the unit's method byte comes first.
      EXPECT_EQ(archive.device.bytes[entry.position], System_SComp::kMaskZlib);
    } else {
      // 8193 bytes take three sectors, the last holding a single byte.
      const std::vector<uint32_t> table = StoredTable(archive, entry, 3);
      // The first sector starts right behind the five-word table, at 3 * 4 + 8 = 20. Offsets count
      // from the file's own position, not from the start of the archive.
      EXPECT_EQ(table[0], 3u * 4 + 8);
      // The last word ends the stored data, so the table itself is counted in the stored size.
      EXPECT_EQ(table[4], entry.storedSize);
    }
    EXPECT_EQ(ReadWhole(archive.handle, "layout.txt"), content);
  }
}

TEST(ArchivedFileWriter, SectorsUseTheArchivesCompressionList) {
  struct Case {
    const char* name;
    std::vector<System_SComp::Step> list;
    uint8_t mask;
  } cases[] = {
      {"bzip2", {{System_SComp::kMaskBzip2, 0}}, System_SComp::kMaskBzip2},
      {"none set: zlib", {}, System_SComp::kMaskZlib},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive archive;
    archive.object->compressionList = c.list;
    // 3000 bytes stay below one sector, so the file becomes a single unit and its method byte can
    // be read straight at the entry's position, with no table to step over.
    const Bytes content = Make(Kind::Text, 3000, 5);
    ASSERT_TRUE(WriteWhole(archive.handle, "listed.txt", content, kFileCompress));
    const FileEntry entry = archive.Entry(BlockOf(archive.handle, "listed.txt"));
    EXPECT_EQ(archive.device.bytes[entry.position], c.mask);
    EXPECT_EQ(ReadWhole(archive.handle, "listed.txt"), content);
  }
}

// The compressor is a sector writer with no place in an archive: it takes its size and flags from
// the open call and sends its output to the handle set as its source. The source is therefore set
// before the first write.
TEST(ArchivedFileWriter, ACompressorWritesSectorsWhereItsSourceSays) {
  TestArchive archive;
  const Bytes content = Make(Kind::Zeros, 2 * kSector + 3);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileOpenVarkoCompressor(archive.handle, uint32_t(content.size()), kFileCompress, &cell));
  EXPECT_EQ(SFileGetFileArchive(cell), 0u);  // let go of its archive
  Corvanta::Util::ByteBuffer sink(64);
  ArchiveFileHandle* memory = nullptr;
  ASSERT_TRUE(System_Varko::OpenMemoryIO(&memory, &sink));
  ASSERT_TRUE(System_Varko::IOHandleSetSource(cell, memory, 0));
  ASSERT_TRUE(SFileWriteFile(cell, content.data(), uint32_t(content.size())));
  // Asked before the close, while the handle is still valid. The whole declared size has been
  // written by then, so the figure is already final and must match the table's last word.
  const uint64_t stored = SFileGetFileCompressedSize(cell);
  EXPECT_TRUE(SFileCloseFile(cell));
  // Released only after the compressor is closed, since the compressor writes through this handle.
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&memory));
  // 2 * 4096 + 3 = 8195 bytes make three sectors, so the table has 3 + 2 words.
  uint32_t table[5];
  std::memcpy(table, sink.bytes, sizeof table);
  EXPECT_EQ(table[0], 3u * 4 + 8);
  EXPECT_EQ(table[4], stored);
  EXPECT_TRUE(archive.object->blockTable.empty());  // nothing entered into the archive
}

// A sector compressed with zlib carries a checksum inside its stream; one stored raw has none. A
// file with both kinds gets a checksum table, and a file of compressed sectors alone gets none.
TEST(ArchivedFileWriter, OnlySectorsWithoutACheckOfTheirOwnGetChecksums) {
  TestArchive archive;
  Bytes content = Make(Kind::Zeros, 3 * kSector);
  const Bytes noise = Make(Kind::Random, kSector, 11);
  std::memcpy(content.data() + kSector, noise.data(), kSector);  // sector 1 stays stored as it is
  ASSERT_TRUE(WriteWhole(archive.handle, "mixed.bin", content, kFileCompress));
  ASSERT_TRUE(WriteWhole(archive.handle, "zeros.bin", Make(Kind::Zeros, 3 * kSector), kFileCompress));

  const FileEntry mixed = archive.Entry(BlockOf(archive.handle, "mixed.bin"));
  const std::vector<uint32_t> table = StoredTable(archive, mixed, 3);
  // Random bytes do not shrink, so sector 1 takes its full 4096 bytes.
  EXPECT_EQ(table[2] - table[1], kSector);
  // table[3] ends the last sector and table[4] ends the checksum table, so a gap between them
  // means that a table was written.
  ASSERT_GT(table[4], table[3]);
  uint32_t sums[3];
  // Goes in as the room in sums and comes back as the number of bytes unpacked: three 32-bit
  // words, 12 bytes. The checksum table is itself stored compressed.
  size_t size = sizeof sums;
  ASSERT_TRUE(System_SComp::Decompress(sums, &size, archive.device.bytes.data() + mixed.position + table[3],
                                       table[4] - table[3]));
  ASSERT_EQ(size, sizeof sums);
  // A sum of 0 stands for a sector that has no checksum here.
  EXPECT_EQ(sums[0], 0u);
  EXPECT_EQ(sums[1], System_Varko::SectorChecksum(noise.data(), kSector));
  EXPECT_EQ(sums[2], 0u);
  EXPECT_EQ(ReadWhole(archive.handle, "mixed.bin"), content);

  const FileEntry zeros = archive.Entry(BlockOf(archive.handle, "zeros.bin"));
  const std::vector<uint32_t> plain = StoredTable(archive, zeros, 3);
  EXPECT_EQ(plain[4], plain[3]);  // every sector compressed: no checksum table
}

// Each file is declared with 3 * 4096 + 100 = 12388 bytes, written only in part and closed. The
// close must lower the file size to what was written and settle the layout to match.
TEST(ArchivedFileWriter, FlushShrinksTheFileToTheBytesWritten) {
  struct Case {
    const char* name;
    uint32_t flags;
    size_t written;
    // A file cut to exactly 4096 bytes keeps its sector layout, whereas one created with that size
    // is a single unit. Below one sector, even at 0 bytes, the shortened file becomes a single
    // unit.
    bool singleUnit;
  } cases[] = {
      {"plain", 0, 5000, false},
      {"sectors", kFileCompress, 5000, false},
      {"sectors, a partial first sector", kFileCompress, 1000, true},
      {"sectors, exactly one sector", kFileCompress, kSector, false},
      {"nothing written", kFileCompress, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive archive;
    const Bytes content = Make(Kind::Text, 3 * kSector + 100, 4);
    ArchiveFileHandle* cell = nullptr;
    ASSERT_TRUE(SFileCreateFile(archive.handle, "short.txt", uint32_t(content.size()), c.flags, &cell));
    // In the last case this writes 0 bytes, which must still succeed.
    ASSERT_TRUE(SFileWriteFile(cell, content.data(), uint32_t(c.written)));
    EXPECT_TRUE(SFileCloseFile(cell));
    const FileEntry entry = archive.Entry(BlockOf(archive.handle, "short.txt"));
    EXPECT_EQ(entry.fileSize, c.written);
    EXPECT_EQ(bool(entry.flags & kFileSingleUnit), c.singleUnit);
    EXPECT_EQ(ReadWhole(archive.handle, "short.txt"), Bytes(content.begin(), content.begin() + c.written));
  }
}

TEST(ArchivedFileWriter, InPlaceRewritesMustFitTheOldStoredSize) {
  TestArchive archive;
  // Zeros compress to very little, which leaves a small stored size that the rewrite has to fit
  // into.
  const Bytes zeros = Make(Kind::Zeros, 2 * kSector);
  ASSERT_TRUE(WriteWhole(archive.handle, "rewrite.bin", zeros, kFileCompress));
  const FileEntry before = archive.Entry(BlockOf(archive.handle, "rewrite.bin"));

  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "rewrite.bin", kOpenInPlace, &cell), kFileResultArchived);
  const Bytes noise = Make(Kind::Random, 2 * kSector, 6);
  // 8192 random bytes cannot fit where the compressed zeros were. The old content still reads back
  // below, so the refusal must come before any old data is overwritten.
  EXPECT_FALSE(SFileWriteFile(cell, noise.data(), uint32_t(noise.size())));
  EXPECT_FALSE(SFileCloseFile(cell));  // the rewrite did not happen
  const FileEntry after = archive.Entry(BlockOf(archive.handle, "rewrite.bin"));
  EXPECT_EQ(after.storedSize, before.storedSize);
  EXPECT_EQ(ReadWhole(archive.handle, "rewrite.bin"), zeros);

  // 4106 zeros still need two sectors but compress into the old room. The file size may change in
  // place as long as the stored size fits, and the position stays the same.
  const Bytes smaller = Make(Kind::Zeros, kSector + 10);
  ASSERT_EQ(SFileOpenFile(archive.handle, "rewrite.bin", kOpenInPlace, &cell), kFileResultArchived);
  EXPECT_TRUE(SFileWriteFile(cell, smaller.data(), uint32_t(smaller.size())));
  EXPECT_TRUE(SFileCloseFile(cell));
  EXPECT_EQ(archive.Entry(BlockOf(archive.handle, "rewrite.bin")).position, before.position);
  EXPECT_EQ(ReadWhole(archive.handle, "rewrite.bin"), smaller);
}

// The same limit holds for a file opened with kOpenReadWrite: data that outgrows the old space is
// refused, not moved elsewhere or allowed to run on.
TEST(ArchivedFileWriter, ASequentialRewriteOfAnExistingFileStaysInItsSpace) {
  TestArchive archive;
  const Bytes zeros = Make(Kind::Zeros, 2 * kSector);
  ASSERT_TRUE(WriteWhole(archive.handle, "old.bin", zeros, kFileCompress));
  // Written second so that it lies behind "old.bin", where an overrun would damage it.
  ASSERT_TRUE(WriteWhole(archive.handle, "next.bin", zeros, kFileCompress));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "old.bin", kOpenReadWrite, &cell), kFileResultArchived);
  const Bytes noise = Make(Kind::Random, 2 * kSector, 6);
  EXPECT_FALSE(SFileWriteFile(cell, noise.data(), uint32_t(noise.size())));
  EXPECT_FALSE(SFileCloseFile(cell));
  EXPECT_EQ(ReadWhole(archive.handle, "old.bin"), zeros);
  EXPECT_EQ(ReadWhole(archive.handle, "next.bin"), zeros);  // the file after it is untouched
}

TEST(ArchivedFileWriter, InPlaceOpensNeedAnArchiveThatCanChange) {
  TestArchive archive({.writable = false});
  // The fixture supplies the file, so the open below fails because of the archive and not because
  // the name is missing.
  archive.AddEntry("fixed.bin", Make(Kind::Text, 100), 100, kFileExists);
  ArchiveFileHandle* cell = nullptr;
  EXPECT_EQ(SFileOpenFile(archive.handle, "fixed.bin", kOpenInPlace, &cell), kFileResultFailed);
  // A failed open hands out no handle, so there is nothing to close.
  EXPECT_EQ(cell, nullptr);
}

TEST(ArchivedFileWriter, AWriterThatFailedNeverMarksItsEntry) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    TestArchive archive;
    const Bytes content = Make(Kind::Text, 2 * kSector, 5);
    ArchiveFileHandle* cell = nullptr;
    ASSERT_TRUE(SFileCreateFile(archive.handle, "lost.txt", uint32_t(content.size()), w.flags, &cell));
    // Switched on only after the create has succeeded, so that the failure hits the data write.
    archive.device.failWrites = true;
    EXPECT_FALSE(SFileWriteFile(cell, content.data(), uint32_t(content.size())));
    EXPECT_FALSE(SFileCloseFile(cell));
    // Switched off again before the lookup, so "not found" reflects the entry's own state: a name
    // whose data was never finished must not be found.
    archive.device.failWrites = false;
    EXPECT_EQ(SFileHasFile(archive.handle, "lost.txt", 0, nullptr), kLookupNotFound);
  }
}

TEST(ArchivedFileWriter, ASecondSectorWriterOnTheSameThreadNeverSharesTheSpace) {
  TestArchive archive;
  const Bytes first = Make(Kind::Text, 3 * kSector, 7);
  const Bytes second = Make(Kind::Text, 100, 8);
  ArchiveFileHandle* a = nullptr;
  ArchiveFileHandle* b = nullptr;
  ASSERT_TRUE(SFileCreateFile(archive.handle, "first.txt", uint32_t(first.size()), kFileCompress, &a));
  // Creating a second sector writer is allowed, since the space is only claimed by the first
  // sectors written, not by the create.
  ASSERT_TRUE(SFileCreateFile(archive.handle, "second.txt", uint32_t(second.size()), kFileCompress, &b));
  ASSERT_TRUE(SFileWriteFile(a, first.data(), kSector + 10));  // holds the archive's used end now
  // Marks the newest error record, so that the check below accepts only a message from the refused
  // write.
  const int32_t since = ArchiveTest::NewestIndex();
  EXPECT_FALSE(SFileWriteFile(b, second.data(), uint32_t(second.size())));
  EXPECT_TRUE(RecordedSince(since, "another file of the archive is being written on this thread",
                            Corvanta::Error::kArchiveIoFailed));
  // The refusal must not disturb the first writer, which goes on from offset 4106.
  ASSERT_TRUE(SFileWriteFile(a, first.data() + kSector + 10, uint32_t(first.size() - kSector - 10)));
  EXPECT_TRUE(SFileCloseFile(a));
  // The second writer's only write failed, so its close reports failure too.
  EXPECT_FALSE(SFileCloseFile(b));
  EXPECT_EQ(ReadWhole(archive.handle, "first.txt"), first);
  // Once the first is finished the space is free for the next one.
  ASSERT_TRUE(WriteWhole(archive.handle, "third.txt", second, kFileCompress));
  EXPECT_EQ(ReadWhole(archive.handle, "third.txt"), second);
  EXPECT_EQ(ReadWhole(archive.handle, "first.txt"), first);
}

TEST(ArchivedFileWriter, RemovingTheLastFileDuringAWriteKeepsTheWritersSpace) {
  TestArchive archive;
  // Random data does not shrink, so both files fill real space and an overlap would show in the
  // bytes read back.
  const Bytes before = Make(Kind::Random, 500, 1), writing = Make(Kind::Random, 2 * kSector + 5, 2);
  ASSERT_TRUE(WriteWhole(archive.handle, "before.bin", before, 0));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileCreateFile(archive.handle, "writing.bin", uint32_t(writing.size()), kFileCompress, &cell));
  ASSERT_TRUE(SFileWriteFile(cell, writing.data(), kSector));  // starts where "before.bin" ends
  // "before.bin" is the last finished file, so removing it could pull the archive's used end back
  // to where the open writer started.
  EXPECT_EQ(SFileRemoveFile(archive.handle, "before.bin", 0), kFileResultArchived);
  ASSERT_TRUE(SFileWriteFile(cell, writing.data() + kSector, uint32_t(writing.size() - kSector)));
  EXPECT_TRUE(SFileCloseFile(cell));
  const Bytes after = Make(Kind::Random, 3000, 3);
  // If the used end had moved back, this file would land on top of "writing.bin".
  ASSERT_TRUE(WriteWhole(archive.handle, "after.bin", after, 0));
  EXPECT_EQ(ReadWhole(archive.handle, "writing.bin"), writing);
  EXPECT_EQ(ReadWhole(archive.handle, "after.bin"), after);
}

// Unlike sector writers, two plain writers may be open and writing at once. Their stored size is
// known from the start, so each can have its own 300 bytes; both write before either closes, which
// would expose a shared range.
TEST(ArchivedFileWriter, PlainWritersTakeRoomForEveryByte) {
  TestArchive archive;
  const Bytes a = Make(Kind::Text, 300, 1), b = Make(Kind::Random, 300, 2);
  ArchiveFileHandle* first = nullptr;
  ArchiveFileHandle* second = nullptr;
  ASSERT_TRUE(SFileCreateFile(archive.handle, "a.bin", 300, 0, &first));
  ASSERT_TRUE(SFileCreateFile(archive.handle, "b.bin", 300, 0, &second));
  ASSERT_TRUE(SFileWriteFile(first, a.data(), 300));
  ASSERT_TRUE(SFileWriteFile(second, b.data(), 300));
  EXPECT_TRUE(SFileCloseFile(first));
  EXPECT_TRUE(SFileCloseFile(second));
  EXPECT_EQ(ReadWhole(archive.handle, "a.bin"), a);
  EXPECT_EQ(ReadWhole(archive.handle, "b.bin"), b);
}

// A plain writer given another entry's stored bytes (a block copy) takes them all, whether they
// are more than the data (sectors that did not shrink, and their table) or fewer, and keeps the
// entry's file size: the copy reads back as the data.
TEST(ArchivedFileWriter, ACopyOfStoredBytesKeepsBothSizes) {
  for (Kind kind : {Kind::Random, Kind::Text}) {
    // 1000 and 4096 bytes are single units, 4097 puts one byte in a second sector, and 9 * 4096 +
    // 7 = 36871 takes ten sectors.
    for (size_t size : {size_t(1000), size_t(kSector), size_t(kSector + 1), size_t(9 * kSector + 7)}) {
      SCOPED_TRACE(std::string(ArchiveTest::KindName(kind)) + " " + std::to_string(size));
      TestArchive source, target({.priority = 1});
      const Bytes content = Make(kind, size, 6);
      ASSERT_TRUE(WriteWhole(source.handle, "src.bin", content, kFileCompress));
      // The first file written to a fresh archive has block 0.
      const FileEntry from = source.Entry(0);
      const Bytes stored(source.device.bytes.begin() + int64_t(from.position),
                         source.device.bytes.begin() + int64_t(from.position + from.storedSize));
      ArchiveFileHandle* cell = nullptr;
      // Created with the stored size, not the data size, as the writer must take just these bytes
      // and not compress them again.
      ASSERT_TRUE(SFileCreateFile(target.handle, "copy.bin", uint32_t(stored.size()), kOpenRaw, &cell));
      // Gives the writer the source's entry, from which the copy gets its real file size and the
      // flags a reader needs to decode the bytes.
      SFileSetFileEntry(cell, &from);
      // In two writes, as a copy in chunks arrives.
      const uint32_t half = uint32_t(stored.size() / 2);
      ASSERT_TRUE(SFileWriteFile(cell, stored.data(), half));
      ASSERT_TRUE(SFileWriteFile(cell, stored.data() + half, uint32_t(stored.size()) - half));
      // The limit stays the stored size even for text, where the entry's file size is larger.
      EXPECT_FALSE(SFileWriteFile(cell, stored.data(), 1));  // past the stored bytes
      EXPECT_TRUE(SFileCloseFile(cell));
      const FileEntry to = target.Entry(0);
      EXPECT_EQ(to.storedSize, from.storedSize);
      EXPECT_EQ(to.fileSize, size);
      EXPECT_TRUE(to.flags & kFileExists);
      EXPECT_EQ(ReadWhole(target.handle, "copy.bin"), content);
    }
  }
}

TEST(ArchivedFileWriter, AnExistingFileOpenedForWritingKeepsItsDataWhenNotWritten) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    TestArchive archive;
    const Bytes content = Make(Kind::Text, 2 * kSector + 5, 9);
    ASSERT_TRUE(WriteWhole(archive.handle, "keep.txt", content, w.flags));
    const FileEntry before = archive.Entry(BlockOf(archive.handle, "keep.txt"));
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(archive.handle, "keep.txt", kOpenReadWrite, &cell), kFileResultArchived);
    // Closing without a write must not shrink an existing file to 0 bytes, as it does a newly
    // created one.
    EXPECT_TRUE(SFileCloseFile(cell));
    const FileEntry after = archive.Entry(BlockOf(archive.handle, "keep.txt"));
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.fileSize, before.fileSize);
    EXPECT_EQ(ReadWhole(archive.handle, "keep.txt"), content);
  }
}

}  // namespace
