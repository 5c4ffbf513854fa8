// The table writers of the write-back: each table placed at the used end and read back by an open,
// compressed tables giving back the tail of their allocation, positions beyond 4 GiB through the
// hi-block table, and the HET and BET tables of a version-3 archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Test/TempDir.h"
#include "Format/HeaderCodec.h"
#include "Format/VRKHashString.h"
#include "HetBet/HetBet.h"
#include "IO/IOHandle.h"
#include "Open/ArchiveFiles.h"
#include "Tables/Tables.h"
#include "Write/ArchiveIO.h"
#include "Write/TableWriters.h"
#include "Write/WriteArchive.h"

using namespace Corvanta::Varko;
using ArchiveFiles::Bytes;

namespace {

// The tests fill an Archive structure by hand, run the table writers on it and check the positions
// and sizes left in its header. WriteClassic then ExpectReadBack is the usual path: the first puts
// tables and header into a disk file, the second opens that file through the public API and
// compares it with the structure in memory. usedEnd links the steps, since it tells where the next
// table goes and moves on with each one. No file data is written, so the blocks are positions and
// sizes only.
constexpr uint64_t kFourGiB = uint64_t(1) << 32;

// An archive in memory over a new disk file, with `count` files whose data (never read here) lies
// from `firstPosition` on, 0x100 bytes apart.
class WrittenArchive {
 public:
  // Leaves usedEnd just behind the last block, which is where the first table will go: 12 files
  // from 0x1000 on end at 0x1C00. With hashSlots 0 the table gets the size that HashTableSizeFor
  // picks for the count.
  WrittenArchive(const Corvanta::Test::TempDir& temp, uint16_t version, uint32_t count, uint64_t firstPosition,
                 uint32_t hashSlots = 0)
      : path(temp.Join("w.vrk")) {
    EXPECT_TRUE(System_Varko::OpenDiskFileIO(path.c_str(), 0, &archive.io));
    archive.path = path;
    archive.flags = kArchiveWritable;
    archive.sectorSize = 4096;
    archive.header.formatVersion = version;
    HashEntry free;
    // An entry with all bits set is a free slot, so the table starts empty and InsertHash fills
    // one slot per name.
    std::memset(&free, 0xFF, sizeof free);
    archive.hashTable.assign(hashSlots ? hashSlots : HashTableSizeFor(count), free);
    for (uint32_t i = 0; i < count; ++i) {
      names.push_back("File" + std::to_string(i) + ".dat");
      TablesTest::InsertHash(&archive.hashTable, names.back().c_str(), i);
      FileEntry e{};
      // The product is taken in 64 bits, as is the sum, so that positions beyond 4 GiB do not
      // wrap.
      e.position = firstPosition + 0x100 * uint64_t(i);
      e.storedSize = 0x80;
      e.fileSize = 0x100;
      e.flags = kFileExists | kFileCompress;
      archive.blockTable.push_back(e);
    }
    archive.usedEnd = firstPosition + 0x100 * uint64_t(count);
    archive.tableFlags = kTablesLoaded;
    archive.tablesReady = 1;
  }
  ~WrittenArchive() { EXPECT_TRUE(System_Varko::ReleaseIOHandle(&archive.io)); }

  // The header goes last because the table writers set the positions and sizes it stores. The
  // hi-block table is written only if WriteBlockTable reports a position that needs it. The chain
  // stops at the first failure, and the flush at its end matters because ExpectReadBack opens the
  // file while this handle is still open.
  bool WriteClassic() {
    bool high = false;
    return WriteHashTable(&archive) && WriteBlockTable(&archive, &high) && (!high || WriteHiBlockTable(&archive)) &&
           WriteArchiveHeader(&archive) && FlushArchiveFile(archive.io);
  }
  // Opens the written file and checks that every name finds its block as it was written.
  void ExpectReadBack(uint32_t flags = 0) {
    ArchiveHandle handle = 0;
    ASSERT_TRUE(SFileOpenArchive(path.c_str(), 0, flags, &handle));
    Archive* read = ArchiveFiles::ArchiveOf(handle);
    ASSERT_TRUE(InitializeTables(read));
    ASSERT_EQ(BlockCount(read), archive.blockTable.size());
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      // Block i belongs to name i, in the order in which the constructor inserted them.
      ASSERT_EQ(FindBlockIndex(read, names[i].c_str()), int64_t(i));
      FileEntry e;
      ASSERT_TRUE(GetFileEntry(&e, read, uint32_t(i)));
      // The comparison is with the table in memory, so a test may change blocks before the write
      // and still use this check.
      EXPECT_EQ(e.position, archive.blockTable[i].position);
      EXPECT_EQ(e.storedSize, archive.blockTable[i].storedSize);
      EXPECT_EQ(e.flags, archive.blockTable[i].flags);
    }
    EXPECT_TRUE(SFileCloseArchive(handle));
  }

  std::string path;
  std::vector<std::string> names;
  Archive archive;
};

class TableWriters : public Corvanta::Test::TempDirTest {};

// With 12 files the data ends at 0x1C00. The hash table takes 16 slots of 16 bytes, the block
// table starts at 0x1D00 and takes 12 * 16 bytes, and the archive ends at 0x1DC0.
TEST_F(TableWriters, ClassicTablesFollowTheDataAndReadBack) {
  WrittenArchive w(temp, 1, 12, 0x1000);
  ASSERT_TRUE(w.WriteClassic());
  const ArchiveHeader& h = w.archive.header;
  EXPECT_EQ(HashTablePosition(h), 0x1000u + 12 * 0x100);
  EXPECT_EQ(h.hashTableCount, 16u);
  EXPECT_EQ(BlockTablePosition(h), HashTablePosition(h) + 16 * 16);
  // Every position lies below 4 GiB, so there is no hi-block table and its position stays 0.
  EXPECT_EQ(h.hiBlockTablePos, 0u);
  EXPECT_EQ(h.archiveSize64, BlockTablePosition(h) + 12 * 16);
  EXPECT_EQ(w.archive.usedEnd, h.archiveSize64);
  EXPECT_EQ(h.headerSize, kHeaderSizeV1);
  w.ExpectReadBack();
}

TEST_F(TableWriters, CompressedTablesGiveBackTheirAllocationsTail) {
  WrittenArchive w(temp, 1, 40, 0x1000, 4096);  // mostly free slots: they compress well
  w.archive.tableFlags |= kTablesCompress;
  ASSERT_TRUE(w.WriteClassic());
  const ArchiveHeader& h = w.archive.header;
  // Checked first, because the positions below would also fit a table stored at its full 65536
  // bytes.
  ASSERT_LT(h.hashTableSize, 4096u * 16);
  // The block table starts where the stored hash table ends, not where its full size would.
  EXPECT_EQ(BlockTablePosition(h), HashTablePosition(h) + h.hashTableSize);
  EXPECT_EQ(w.archive.usedEnd, BlockTablePosition(h) + h.blockTableSize);
  w.ExpectReadBack();
}

TEST_F(TableWriters, PositionsBeyond4GiBGoThroughTheHiBlockTable) {
  // The tables land beyond 4 GiB too: a sparse file.
  WrittenArchive w(temp, 1, 5, kFourGiB + 0x1000);
  // Block 0 gets the high part 0 and the others 1, so the read-back shows whether each high part
  // reaches its own block. usedEnd was set by the constructor and does not move.
  w.archive.blockTable[0].position = 0x1000;  // one block below, the others above
  ASSERT_TRUE(w.WriteClassic());
  const ArchiveHeader& h = w.archive.header;
  EXPECT_EQ(h.hashTablePosHi, 1u);
  EXPECT_EQ(h.blockTablePosHi, 1u);
  ASSERT_NE(h.hiBlockTablePos, 0u);
  EXPECT_EQ(h.hiBlockTablePos, BlockTablePosition(h) + 5 * 16);
  // The hi-block table holds 2 bytes for each block, the bits of the position above the low 32.
  EXPECT_EQ(h.archiveSize64, h.hiBlockTablePos + 5 * 2);
  EXPECT_EQ(h.archiveSize32, uint32_t(h.archiveSize64));
  w.ExpectReadBack();
}

TEST_F(TableWriters, AVersion0ArchiveCannotHoldA4GiBPosition) {
  WrittenArchive w(temp, 0, 2, 0x1000);
  // This is the lowest position that no longer fits 32 bits. The hash table is written before the
  // block table refuses it.
  w.archive.blockTable[1].position = kFourGiB;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(w.WriteClassic());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "*** WriteBlockTable: archive is unable to support 64 bit offsets\n");
}

TEST_F(TableWriters, SizesBeyondTheBlockTablesRoomFailTheWrite) {
  WrittenArchive w(temp, 1, 2, 0x1000);
  // Entries in memory hold 64-bit sizes, but a block table entry has 32 bits for each. Unlike a
  // position, a size has no high part elsewhere, so even a version 1 archive cannot store this
  // one.
  w.archive.blockTable[1].storedSize = kFourGiB;
  bool high = false;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteBlockTable(&w.archive, &high));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("writing block table failed"), std::string::npos);
}

TEST_F(TableWriters, AVersion2HeaderIsWrittenBackAsVersion1) {
  WrittenArchive w(temp, 1, 3, 0x1000);
  ASSERT_TRUE(w.WriteClassic());
  Bytes b = ArchiveFiles::Read(w.path);
  // Patches the low bytes of the little-endian version at offset 12 and header size at offset 4,
  // turning the file into a version 2 archive. The open already reports it as version 1, and the
  // header write then stores that.
  b[12] = 2;
  b[4] = kHeaderSizeV2;
  ArchiveFiles::Write(temp, "w.vrk", b);
  ArchiveHandle handle = 0;
  ASSERT_TRUE(SFileOpenArchive(w.path.c_str(), 0, kArchiveWritable, &handle));
  Archive* opened = ArchiveFiles::ArchiveOf(handle);
  EXPECT_EQ(opened->header.formatVersion, 1u);
  opened->sectorSize = 4096;
  ASSERT_TRUE(WriteArchiveHeader(opened));
  EXPECT_TRUE(SFileCloseArchive(handle));
  b = ArchiveFiles::Read(w.path);
  EXPECT_EQ(b[12], 1);
  EXPECT_EQ(Corvanta::ByteOrder::LoadLe32(b.data() + 4), kHeaderSizeV1);
  w.ExpectReadBack();
}

TEST_F(TableWriters, Version3ArchivesGetHetAndBetTablesWithChunkDigests) {
  WrittenArchive w(temp, 3, 6, 0x1000);
  w.archive.header.rawChunkSize = 64;
  std::string listfile;
  for (const std::string& n : w.names) listfile += n + "\r\n";
  // Runs before WriteClassic, so that the header written there already holds the positions of the
  // HET and BET tables.
  ASSERT_TRUE(WriteArchiveChangesNew(&w.archive, listfile.data(), listfile.size()));
  const ArchiveHeader& h = w.archive.header;
  ASSERT_NE(h.hetTablePos, 0u);
  ASSERT_NE(h.betTablePos, 0u);
  // Each image is followed by one digest per 64 bytes, then the next table.
  EXPECT_EQ(h.betTablePos, h.hetTablePos + h.hetTableSize + 16 * ((h.hetTableSize - 1) / 64 + 1));
  ASSERT_TRUE(w.WriteClassic());
  const Bytes b = ArchiveFiles::Read(w.path);
  uint8_t digest[16];
  Corvanta::Crypto::Md5Digest(digest, b.data() + h.hetTablePos, std::min<uint64_t>(64, h.hetTableSize));
  EXPECT_EQ(std::memcmp(digest, b.data() + h.hetTablePos + h.hetTableSize, 16), 0);
  // The header's digest covers the whole image without the chunk digests behind it.
  Corvanta::Crypto::Md5Digest(digest, b.data() + h.hetTablePos, h.hetTableSize);
  EXPECT_EQ(std::memcmp(digest, h.md5HetTable, 16), 0);
  // A read-only open that asks for the new tables uses them.
  ArchiveHandle handle = 0;
  ASSERT_TRUE(SFileOpenArchive(w.path.c_str(), 0, kArchiveNewTables, &handle));
  Archive* read = ArchiveFiles::ArchiveOf(handle);
  ASSERT_TRUE(InitializeTables(read));
  EXPECT_TRUE(read->het && read->bet);
  // The names below are therefore found through the HET and BET tables alone.
  EXPECT_TRUE(read->hashTable.empty());
  for (size_t i = 0; i < w.names.size(); ++i) EXPECT_EQ(FindBlockIndex(read, w.names[i].c_str()), int64_t(i));
  EXPECT_TRUE(SFileCloseArchive(handle));
  // Opens once more without kArchiveNewTables, since the archive holds the classic tables as well.
  w.ExpectReadBack();
}

TEST_F(TableWriters, ChunkDigestsCoverEveryChunkOfTheImage) {
  ArchiveFileHandle* cell = nullptr;
  const std::string path = temp.Join("d");
  ASSERT_TRUE(System_Varko::OpenDiskFileIO(path.c_str(), 0, &cell));
  std::vector<uint8_t> image(130);
  // The pattern gives the three chunks different contents, so digests in the wrong order would be
  // noticed.
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7);
  // Writes the digests alone, from position 10 on. The image itself does not go into the file.
  ASSERT_TRUE(WriteRawChunkMD5s(cell, image.data(), 10, image.size(), 64));
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&cell));
  const Bytes b = ArchiveFiles::Read(path);
  ASSERT_EQ(b.size(), 10u + 3 * 16);  // 64 + 64 + 2 bytes: three chunks
  for (int chunk = 0; chunk < 3; ++chunk) {
    uint8_t digest[16];
    // The last chunk starts at 128 and has only 2 bytes, and its digest covers just those, without
    // padding.
    const size_t start = 64 * chunk, length = std::min<size_t>(64, image.size() - start);
    Corvanta::Crypto::Md5Digest(digest, image.data() + start, length);
    EXPECT_EQ(std::memcmp(digest, b.data() + 10 + 16 * chunk, 16), 0) << "chunk " << chunk;
  }
}

}  // namespace
