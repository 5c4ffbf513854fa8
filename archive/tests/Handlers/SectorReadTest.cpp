// Reading archived files through the read layer: sector layouts, their tables and checksums,
// enciphered entries and raw opens, over entries laid out by the tests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/FileFixtures.h"
#include "Handlers/ErrorHandler.h"

namespace {

using namespace FilesTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;

constexpr uint32_t kSector = 4096;
// Without the single-unit flag the stored data starts with a table of sector offsets; adding the
// flag makes the same bytes one block without a table.
constexpr uint32_t kSectored = kFileExists | kFileCompress;

// Reads `length` bytes at `offset` of an open file; the bytes read (empty on failure).
Bytes ReadRange(ArchiveFileHandle* cell, uint64_t offset, uint32_t length) {
  // The seek leaves the handle's position changed, so a caller that reads on sequentially
  // afterwards must first seek back.
  SFileSetFilePointer(cell, int64_t(offset), kSeekBegin);
  Bytes bytes(length);
  uint32_t count = 0;
  if (!SFileReadFile(cell, bytes.data(), length, &count)) return {};
  // Trimming to the count makes a short read visible as a size difference instead of as trailing
  // zeros.
  bytes.resize(count);
  return bytes;
}

// There is no bounds check: offset plus length must not exceed the size of the bytes.
Bytes Slice(const Bytes& bytes, size_t offset, size_t length) {
  return Bytes(bytes.begin() + offset, bytes.begin() + offset + length);
}

Bytes SingleUnit(const Bytes& content) {
  Bytes stored(content.size());
  // The size goes in as the room available and comes back as the compressed length, so the content
  // has to shrink or at least not grow.
  size_t size = stored.size();
  uint8_t wanted = 0;
  const System_SComp::Step zlib{System_SComp::kMaskZlib, 0};
  EXPECT_TRUE(System_SComp::Compress(stored.data(), &size, &wanted, content.data(), content.size(), 1, &zlib));
  stored.resize(size);
  return stored;
}

TEST(SectorRead, LayoutsReadAlignedUnalignedAndInPieces) {
  struct Case {
    const char* name;
    size_t size;
    bool singleUnit;
  } cases[] = {
      {"single unit", 3000, true},
      {"one sector", kSector, false},
      {"three whole sectors", 3 * kSector, false},
      {"two and a half sectors", 2 * kSector + kSector / 2, false},
      {"one byte", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive archive;
    const Bytes content = Make(Kind::Text, c.size, 7);
    if (c.singleUnit)
      archive.AddEntry("data\\file.bin", SingleUnit(content), c.size, kSectored | kFileSingleUnit);
    else
      archive.AddEntry("data\\file.bin", BuildSectored(content, {}).stored, c.size, kSectored);

    EXPECT_EQ(ReadWhole(archive.handle, "data\\file.bin"), content);
    ArchiveFileHandle* cell = nullptr;
    // The name is opened with a forward slash although it was added with a backslash, so each
    // layout also depends on the two being treated alike.
    ASSERT_EQ(SFileOpenFile(archive.handle, "data/file.bin", 0, &cell), kFileResultArchived);
    // For three sectors the last range is bytes 4093 to 4102: 3 from the first sector and 7 from
    // the second. The minimums keep it inside shorter files: a one-byte file gives offset 0 and
    // length 1, and its second range is empty.
    const struct {
      size_t offset, length;
    } ranges[] = {{0, c.size},
                  {1, c.size - 1},
                  {c.size / 2, c.size - c.size / 2},
                  {c.size - 1, 1},
                  {0, 1},
                  // across the first sector boundary where there is one
                  {std::min<size_t>(kSector - 3, c.size - 1), std::min<size_t>(10, c.size - std::min<size_t>(kSector - 3, c.size - 1))}};
    for (const auto& r : ranges) {
      EXPECT_EQ(ReadRange(cell, r.offset, uint32_t(r.length)), Slice(content, r.offset, r.length));
    }
    // Sequential small reads, each sector expanded into the cache once.
    Bytes pieces;
    SFileSetFilePointer(cell, 0, kSeekBegin);
    for (;;) {
      // 1000 does not divide 4096, so some reads straddle sectors; the fifth covers bytes 4000 to
      // 4999.
      uint8_t chunk[1000];
      uint32_t count = 0;
      ASSERT_TRUE(SFileReadFile(cell, chunk, sizeof chunk, &count));
      // Reading at the end of the file succeeds with a count of zero, which is the loop's only
      // regular way out.
      if (count == 0) break;
      pieces.insert(pieces.end(), chunk, chunk + count);
    }
    EXPECT_EQ(pieces, content);
    EXPECT_TRUE(SFileCloseFile(cell));
  }
}

TEST(SectorRead, BadTablesFailBeforeAnyDataIsPlaced) {
  // Two stored sectors of one whole sector each behind a three-entry offset table.
  const Bytes content = Make(Kind::Random, 2 * kSector, 3);
  // The intact table holds 12, 4108 and 8204, the first being the table's own length. Setting
  // entry 1 to 12 leaves sector 0 empty; setting it to 22 leaves 10 bytes for sector 0 and 8182
  // for sector 1, more than its 4096 bytes of output. Entry 2 at 8205 lies one byte past the
  // stored size.
  struct Case {
    const char* name;
    uint32_t entry;
    int64_t value;       // -1: the entry is left alone
    uint64_t fileSize;
    uint32_t flags;
  } cases[] = {
      {"two equal offsets", 1, 12, 2 * kSector, kSectored},
      {"an offset beyond the stored size", 2, 12 + 2 * kSector + 1, 2 * kSector, kSectored},
      // The totals fit, but the second sector is stored larger than its output: read where its
      // output ends, it would lie over the first sector's output.
      {"a sector larger than its output", 1, 12 + 10, 2 * kSector, kSectored},
      {"a single unit larger than the file", 0, -1, 2 * kSector - 1, kSectored | kFileSingleUnit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive archive;
    // Storing the sectors uncompressed keeps their offsets predictable, which the numbers in the
    // cases rely on.
    Bytes stored = BuildSectored(content, {.compress = false}).stored;
    if (c.value >= 0) SetTableEntry(&stored, c.entry, uint32_t(c.value));
    archive.AddEntry("bad.bin", stored, c.fileSize, c.flags);
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(archive.handle, "bad.bin", 0, &cell), kFileResultArchived);
    // The fill pattern reveals a sector that was written before the bad table was noticed.
    Bytes buffer(2 * kSector, 0xCC);
    // The index is taken just before the read, so errors recorded by earlier cases cannot satisfy
    // the check below.
    const int32_t since = ArchiveTest::NewestIndex();
    uint32_t count = 0;
    EXPECT_FALSE(SFileReadFile(cell, buffer.data(), uint32_t(c.fileSize), &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer, Bytes(2 * kSector, 0xCC));
    EXPECT_TRUE(RecordedSince(since, c.flags & kFileSingleUnit ? "BuildSingleUnitTable" : "ValidateSectorTable",
                              Corvanta::Error::kArchiveIoFailed));
    EXPECT_TRUE(SFileCloseFile(cell));
  }
}

TEST(SectorRead, ChecksumsCatchDamageUnlessASectorIsUnchecked) {
  const Bytes content = Make(Kind::Random, 3 * kSector, 5);
  const Sectored sectored = BuildSectored(content, {.compress = false, .checksums = true});
  // The table has three sector starts, then the end of the data, which is also the start of the
  // checksums, then the end of the checksums. As nothing is compressed, this byte is also byte 100
  // of sector 1 in the content.
  const size_t damaged = sectored.table[1] + 100;  // a byte of sector 1's stored data

  {
    SCOPED_TRACE("checked");
    TestArchive archive;
    Bytes stored = sectored.stored;
    stored[damaged] ^= 0x5A;
    archive.AddEntry("sums.bin", stored, content.size(), kSectored);
    const int32_t since = ArchiveTest::NewestIndex();
    EXPECT_TRUE(ReadWhole(archive.handle, "sums.bin").empty());
    EXPECT_TRUE(RecordedSince(since, "ProcessSectors - transform error 1,", Corvanta::Error::kArchiveFileInvalid));
    EXPECT_TRUE(RecordedSince(since, "'HandleReadVRKFileError' error handler disabled for 'test0.vrk # sums.bin'.",
                              Corvanta::Error::kArchiveIoFailed));

    // The stand-alone repair handler notes the sector and lets the read go on.
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(archive.handle, "sums.bin", kOpenStandaloneRepair, &cell), kFileResultArchived);
    Bytes bytes(content.size());
    uint32_t count = 0;
    EXPECT_TRUE(SFileReadFile(cell, bytes.data(), uint32_t(bytes.size()), &count));
    EXPECT_EQ(count, content.size());
    // Only sectors 0 and 2 are compared, because sector 1 carries the damage and its content is
    // not what this check is about.
    EXPECT_EQ(Slice(bytes, 0, kSector), Slice(content, 0, kSector));
    EXPECT_EQ(Slice(bytes, 2 * kSector, kSector), Slice(content, 2 * kSector, kSector));
    std::vector<uint32_t> noted;
    // The noted sectors belong to the handler behind the open handle, so they are taken before the
    // file is closed.
    EXPECT_TRUE(cell->io->errorHandler->TakeNotedUnits(&noted));
    EXPECT_EQ(noted, std::vector<uint32_t>{1});
    EXPECT_TRUE(SFileCloseFile(cell));
  }
  {
    SCOPED_TRACE("sector 1 unchecked");
    TestArchive archive;
    Bytes stored = sectored.stored;
    stored[damaged] ^= 0x5A;
    // The sums are 4 bytes each and start where the data ends, so the one for sector 1 lies 4
    // bytes in.
    const size_t sumOfSector1 = sectored.table[3] + 4;
    // A stored sum of zero means that the sector is not checked.
    std::memset(stored.data() + sumOfSector1, 0, 4);
    archive.AddEntry("sums.bin", stored, content.size(), kSectored);
    Bytes expected = content;
    // The read succeeds and hands the damaged byte on unchanged, so the expected content carries
    // the same flip.
    expected[kSector + 100] ^= 0x5A;
    EXPECT_EQ(ReadWhole(archive.handle, "sums.bin"), expected);
  }
  {
    SCOPED_TRACE("checksum table longer than one sum per sector");
    TestArchive archive;
    Bytes stored = sectored.stored;
    SetTableEntry(&stored, 4, sectored.table[4] + 4);
    // The data grows along with the last offset, so that offset stays within the stored size and
    // the read gets as far as the checksum table. There 16 bytes are found where three sectors
    // need 12.
    stored.resize(stored.size() + 4);
    archive.AddEntry("sums.bin", stored, content.size(), kSectored);
    const int32_t since = ArchiveTest::NewestIndex();
    EXPECT_TRUE(ReadWhole(archive.handle, "sums.bin").empty());
    EXPECT_TRUE(RecordedSince(since, "InitializeChecksumTable - fail to validate checksum 16 12",
                              Corvanta::Error::kArchiveIoFailed));
  }
}

TEST(SectorRead, EncipheredEntriesReadWithTheirFileKey) {
  struct Case {
    const char* name;
    uint32_t flags;
  } cases[] = {
      {"sectors", kSectored | 0x00010000},
      {"sectors, key fixed by position and size", kSectored | kFileFixKey},
      {"single unit", kSectored | kFileSingleUnit | 0x00010000},
  };
  const Bytes content = Make(Kind::Text, 2 * kSector + 777, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A header that does not start at offset 0 makes a difference between positions counted from
    // the header and from the start of the file, which matters for a key that depends on position.
    TestArchive archive({.headerOffset = 0x200});
    FileEntry entry{};
    // Position, size and flags must be set before the key is computed from the entry; the stored
    // size is only known after the data has been built.
    entry.position = archive.object->usedEnd;
    entry.fileSize = content.size();
    entry.flags = c.flags;
    const uint32_t key = System_Varko::SectorFileKey("folder\\Secret.txt", entry, archive.object->headerOffset);
    Bytes stored;
    if (c.flags & kFileSingleUnit) {
      stored = SingleUnit(content);
      // Compression comes before enciphering, as the reader undoes them in the opposite order.
      Corvanta::Varko::EncipherBlock(stored.data(), stored.size(), key);
    } else {
      stored = BuildSectored(content, {.encrypt = true, .key = key}).stored;
    }
    entry.storedSize = stored.size();
    archive.AddEntryAt("folder\\Secret.txt", stored, entry);
    EXPECT_EQ(ReadWhole(archive.handle, "folder\\Secret.txt"), content);
  }
  // Enciphered but not compressed: a plain entry, read as stored.
  TestArchive archive;
  const Bytes stored = Make(Kind::Random, 1000, 2);
  archive.AddEntry("plain.bin", stored, stored.size(), kFileExists | 0x00010000);
  EXPECT_EQ(ReadWhole(archive.handle, "plain.bin"), stored);
}

TEST(SectorRead, RawOpenReadsTheStoredBytes) {
  TestArchive archive;
  // Zeros compress well, so the stored size is far below the file size and the two cannot be
  // confused below.
  const Bytes content = Make(Kind::Zeros, 3 * kSector);
  const Sectored sectored = BuildSectored(content, {});
  archive.AddEntry("packed.bin", sectored.stored, content.size(), kSectored);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "packed.bin", kOpenRaw, &cell), kFileResultArchived);
  // A raw open still reports the expanded size. Asking for that many bytes succeeds but delivers
  // fewer, so the count and not the file size tells how much was read.
  EXPECT_EQ(SFileGetFileSize(cell), content.size());
  Bytes bytes(content.size());
  uint32_t count = 0;
  EXPECT_TRUE(SFileReadFile(cell, bytes.data(), uint32_t(bytes.size()), &count));
  ASSERT_EQ(count, sectored.stored.size());  // cut at the stored size
  bytes.resize(count);
  EXPECT_EQ(bytes, sectored.stored);
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST(SectorRead, PhysicalSpansMapToTheSectorsThatHoldARange) {
  TestArchive archive;
  const Bytes content = Make(Kind::Text, 4 * kSector, 4);
  const Sectored sectored = BuildSectored(content, {});
  archive.AddEntry("spans.bin", sectored.stored, content.size(), kSectored);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "spans.bin", 0, &cell), kFileResultArchived);
  const uint32_t stored = uint32_t(sectored.stored.size());
  const auto& t = sectored.table;
  // Spans count from the start of the stored data. The whole file starts at 0 and so takes in the
  // offset table, while a later range starts at its sector's offset. Bytes 4106 to 8201 end 10
  // bytes into sector 2, so that sector is included whole. The last range asks for 50 bytes past
  // the end and is cut there.
  struct Case {
    const char* name;
    uint64_t offset;
    uint32_t length;
    uint64_t spanOffset;
    uint32_t spanLength;
  } cases[] = {
      {"whole file", 0, uint32_t(content.size()), 0, stored},
      {"at the end", content.size(), 5, stored, 0},
      {"inside sector 1", kSector + 10, 20, t[1], t[2] - t[1]},
      {"sectors 1 to 2", kSector + 10, kSector, t[1], t[3] - t[1]},
      {"to the last sector", 3 * kSector, kSector + 50, t[3], t[4] - t[3]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The call replaces the logical offset and length with the physical ones in place, so each
    // case passes copies.
    uint64_t offset = c.offset;
    uint32_t length = c.length;
    ASSERT_TRUE(System_Varko::IOHandleGetPhysicalSpan(cell, &offset, &length, 0));
    EXPECT_EQ(offset, c.spanOffset);
    EXPECT_EQ(length, c.spanLength);
  }
  EXPECT_TRUE(SFileCloseFile(cell));
}

}  // namespace
