// Reads of archived files through their raw-chunk MD5 checks: which chunks a read checks, what it
// reads for them, damaged chunks, ranges outside the data, digest tables outside the archive,
// physical spans, and files too large for the format's chunk count.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Corvanta/Test/TempDir.h"
#include "IO/IOStack.h"
#include "RawMD5/RawChunkFixtures.h"
#include "RawMD5/RawMD5Internal.h"

namespace {

using namespace RawChunkTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;
namespace E = Corvanta::Error;
namespace V = System_Varko;

constexpr uint32_t kChunk = 4096;
constexpr uint64_t kStart = 512;  // where the fixture archive puts its first file

FilesTest::ArchiveSpec Chunked(uint32_t chunk = kChunk) {
  FilesTest::ArchiveSpec spec;
  spec.rawChunkSize = chunk;
  return spec;
}

struct Range {
  const char* name;
  uint64_t offset;
  uint32_t length;
};

// A file of three and a half chunks.
const Range kRanges[] = {
    {"whole file", 0, 3 * kChunk + kChunk / 2},
    {"one byte in the middle of chunk 1", kChunk + 1000, 1},
    {"head and tail partial", 1000, 2 * kChunk},  // chunks 0 to 2
    {"chunk 1 exactly", kChunk, kChunk},
    {"into the short last chunk", 2 * kChunk + 5, kChunk + 100},
};

// Crosses each place of damage with each range. A read has to fail exactly when the damaged byte
// lies in a chunk it touches, even if that byte is not among the bytes asked for.
TEST(RawMD5Read, EveryChunkAReadTouchesIsCheckedAndNoOther) {
  const Bytes content = Make(Kind::Random, 3 * kChunk + kChunk / 2, 1);
  struct Damage {
    const char* name;
    int64_t at;  // -1: none
  } damages[] = {{"undamaged", -1},
                 {"first chunk", 10},
                 {"middle chunk", kChunk + 2000},
                 {"last chunk", 3 * kChunk + 1000}};
  for (const Damage& d : damages) {
    for (const Range& r : kRanges) {
      SCOPED_TRACE(std::string(d.name) + ", " + r.name);
      // A new archive for each pair, so that neither damage nor a digest table loaded by an
      // earlier read carries over.
      TestArchive archive(Chunked());
      const FileEntry entry = AddPlain(archive, "data.bin", content);
      if (d.at >= 0) archive.device.bytes[entry.position + d.at] ^= 0x20;
      // Compares chunk numbers, not bytes. Damage at 13288 is in chunk 3, and the range of 4196
      // bytes from 8197 ends at byte 12392, also in chunk 3. The read never asks for byte 13288
      // but must still fail, because the chunk is checked whole.
      const bool touched = d.at >= 0 && uint64_t(d.at) / kChunk >= r.offset / kChunk &&
                           uint64_t(d.at) / kChunk <= (r.offset + r.length - 1) / kChunk;
      ArchiveFileHandle* cell = nullptr;
      ASSERT_EQ(SFileOpenFile(archive.handle, "data.bin", 0, &cell), kFileResultArchived);
      // Marks the newest error before the read, so that only errors the read itself records are
      // matched below.
      const int32_t since = ArchiveTest::NewestIndex();
      Bytes bytes;
      EXPECT_EQ(ReadRange(cell, r.offset, r.length, &bytes), !touched);
      if (touched) {
        EXPECT_TRUE(FilesTest::RecordedSince(since, "ValidateBlock - ValidateBlock fail", E::kArchiveFileInvalid));
        EXPECT_TRUE(FilesTest::RecordedSince(since, "ValidateRead - InitializeMD5Buffer fail", E::kArchiveFileInvalid));
      } else {
        EXPECT_EQ(bytes, Slice(content, r.offset, r.length));
      }
      EXPECT_TRUE(SFileCloseFile(cell));
    }
  }
}

TEST(RawMD5Read, ReadsTheWholeChunksItChecksAndTheTableOnce) {
  const Bytes content = Make(Kind::Random, 3 * kChunk + kChunk / 2, 2);
  const uint64_t size = content.size();
  // The digest table directly follows the stored data, at 512 + 14336 = 14848.
  const uint64_t table = kStart + size;
  // Lists the expected device transfers in order: the request first, then whatever is missing from
  // its first and last chunks. In the last case the request ends at 8197 + 4196 = 12393, which is
  // 105 bytes into chunk 3. That chunk has only 2048 bytes, so 1943 remain to be read behind the
  // request. Ranges that start and end on chunk boundaries need no extra reads.
  struct Case {
    Range range;
    std::vector<IOTest::Device::Transfer> reads;  // at the device, the digest table already loaded
  } cases[] = {
      {kRanges[0], {{kStart, uint32_t(size)}}},
      {kRanges[1], {{kStart + kChunk, kChunk}}},
      // The request itself, the head chunk's front, the tail chunk's back.
      {kRanges[2], {{kStart + 1000, 2 * kChunk}, {kStart, 1000}, {kStart + 2 * kChunk + 1000, kChunk - 1000}}},
      {kRanges[3], {{kStart + kChunk, kChunk}}},
      {kRanges[4],
       {{kStart + 2 * kChunk + 5, kChunk + 100}, {kStart + 2 * kChunk, 5}, {kStart + 3 * kChunk + 105, kChunk / 2 - 105}}},
  };
  TestArchive archive(Chunked());
  AddPlain(archive, "data.bin", content);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "data.bin", 0, &cell), kFileResultArchived);
  Bytes bytes;
  archive.device.reads.clear();
  // Loads the digest table before the cases run. The open handle keeps it, so the transfers
  // counted below are data reads alone.
  ASSERT_TRUE(ReadRange(cell, 0, 1, &bytes));
  ASSERT_EQ(archive.device.reads.size(), 2u);  // the table, then chunk 0
  EXPECT_EQ(archive.device.reads[0].offset, table);
  EXPECT_EQ(archive.device.reads[0].length, 4u * 16);
  EXPECT_EQ(archive.device.reads[1].offset, kStart);
  // One byte was asked for, but its digest covers the whole chunk, so all 4096 bytes are read.
  EXPECT_EQ(archive.device.reads[1].length, kChunk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range.name);
    archive.device.reads.clear();
    ASSERT_TRUE(ReadRange(cell, c.range.offset, c.range.length, &bytes));
    EXPECT_EQ(bytes, Slice(content, c.range.offset, c.range.length));
    // The count is asserted before the loop, which would otherwise index past the end of the
    // recorded reads.
    ASSERT_EQ(archive.device.reads.size(), c.reads.size());
    for (size_t i = 0; i < c.reads.size(); ++i) {
      EXPECT_EQ(archive.device.reads[i].offset, c.reads[i].offset) << i;
      EXPECT_EQ(archive.device.reads[i].length, c.reads[i].length) << i;
    }
  }
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST(RawMD5Read, ReadsOutsideTheStoredDataFail) {
  const Bytes content = Make(Kind::Random, 2 * kChunk + 100, 3);
  TestArchive archive(Chunked());
  const FileEntry entry = AddPlain(archive, "data.bin", content);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "data.bin", 0, &cell), kFileResultArchived);
  // The requests go straight to the raw handle, past the layers above it, so that its own range
  // check has to refuse them. At this level offsets count from the archive's start, hence
  // entry.position in each range.
  V::IOHandle* raw = RawHandleOf(cell);
  ASSERT_NE(raw, nullptr);
  // The file has 8292 stored bytes. The third range starts inside them, at 8282, but its 20 bytes
  // would end at 8302, so the whole request is refused and not shortened.
  const Range ranges[] = {{"before the data", entry.position - 1, 10},
                          {"starting past the stored size", entry.position + content.size() + 1, 1},
                          {"running past the stored size", entry.position + content.size() - 10, 20}};
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.name);
    Bytes bytes(r.length);
    V::IORequest request = V::MakeIORequest(V::kIORead, raw);
    request.buffer = bytes.data();
    request.offset = r.offset;
    request.length = r.length;
    EXPECT_FALSE(V::SendIORequest(raw, &request));
    // A refused request reports that nothing was transferred, even where part of its range was
    // valid.
    EXPECT_EQ(request.length, 0u);
  }
  Bytes bytes;
  EXPECT_TRUE(ReadRange(cell, content.size() - 10, 10, &bytes));  // the end itself is fine
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST(RawMD5Read, ADigestTableOutsideTheArchiveIsNeverRead) {
  // An entry that claims almost 2 GiB of stored data in an archive of a few kilobytes: its digest
  // table would lie far past the archive's end.
  const Bytes content = Make(Kind::Random, 2 * kChunk, 4);
  TestArchive archive(Chunked());
  FileEntry entry = AddPlain(archive, "data.bin", content);
  const uint64_t claimed = V::kRawChunkSizeLimit;
  entry.storedSize = entry.fileSize = claimed;
  // Overwrites the entry in the archive's block table before the file is opened, since the open
  // takes the sizes from there. The file was the last one added, so its entry is at the back.
  archive.object->blockTable.back() = entry;
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "data.bin", 0, &cell), kFileResultArchived);
  // Cleared after the open, so the loop at the end sees just the reads that the failing request
  // caused.
  archive.device.reads.clear();
  const int32_t since = ArchiveTest::NewestIndex();
  Bytes bytes;
  EXPECT_FALSE(ReadRange(cell, 0, 100, &bytes));
  EXPECT_TRUE(FilesTest::RecordedSince(since, "lies past the archive's end", E::kArchiveFileInvalid));
  // Reads near the data are allowed, but none may start at or past the end of the device.
  for (const IOTest::Device::Transfer& read : archive.device.reads) EXPECT_LT(read.offset, archive.device.bytes.size());
  EXPECT_TRUE(SFileCloseFile(cell));
}

// Span offsets count from the start of the file's stored data, unlike those of requests sent to
// the raw handle. The second file shows this: it lies further into the archive, yet its span still
// starts at 0.
TEST(RawMD5Read, PhysicalSpansWidenToWholeChunksWithinTheStoredData) {
  const Bytes content = Make(Kind::Random, 3 * kChunk + kChunk / 2, 5);
  const Bytes small = Make(Kind::Random, 1000, 6);
  TestArchive archive(Chunked());
  AddPlain(archive, "data.bin", content);
  AddPlain(archive, "small.bin", small);
  // A span grows down to the start of its first chunk and up to the end of its last, but not past
  // the stored size. Bytes 12278 to 12378 touch chunks 2 and 3, so the span starts at 8192 and
  // stops at 14336, a length of 6144. An empty span, or one starting past the data, comes back
  // unchanged and still counts as a success.
  struct Case {
    const char* name;
    const char* file;
    uint64_t offset;
    uint32_t length;
    uint64_t spanOffset;
    uint32_t spanLength;
  } cases[] = {
      {"bytes 10 to 20", "data.bin", 10, 10, 0, kChunk},
      {"across a boundary", "data.bin", kChunk - 96, 200, 0, 2 * kChunk},
      {"a whole chunk", "data.bin", kChunk, kChunk, kChunk, kChunk},
      {"into the short last chunk", "data.bin", 3 * kChunk - 10, 100, 2 * kChunk, kChunk + kChunk / 2},
      {"past the stored size", "data.bin", 20000, 10, 20000, 10},
      {"empty", "data.bin", 10, 0, 10, 0},
      {"bytes 10 to 20 of a file smaller than a chunk", "small.bin", 10, 10, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(archive.handle, c.file, 0, &cell), kFileResultArchived);
    // The span call takes a file handle, so the raw handle is wrapped in a local one. This asks
    // the raw layer alone.
    ArchiveFileHandle rawCell{RawHandleOf(cell)};
    ASSERT_NE(rawCell.io, nullptr);
    uint64_t offset = c.offset;
    uint32_t length = c.length;
    EXPECT_TRUE(V::IOHandleGetPhysicalSpan(&rawCell, &offset, &length, 0));
    EXPECT_EQ(offset, c.spanOffset);
    EXPECT_EQ(length, c.spanLength);
    EXPECT_TRUE(SFileCloseFile(cell));
  }
}

TEST(RawMD5Read, ASectoredFilesSpanIsTheChunksThatHoldItsSectors) {
  const Bytes content = Make(Kind::Text, 3 * kChunk + 123, 7);
  const FilesTest::Sectored sectored = FilesTest::BuildSectored(content, {});
  // Chunks of 1024 bytes are smaller than a sector's 4096 bytes of content, and compressed sectors
  // need not start on a chunk boundary, so the two roundings can be told apart.
  TestArchive archive(Chunked(1024));
  AddChunked(archive, "text.txt", sectored.stored, content.size(), kFileCompress, true, &content);
  EXPECT_EQ(FilesTest::ReadWhole(archive.handle, "text.txt"), content);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "text.txt", 0, &cell), kFileResultArchived);
  // Bytes 10 to 20 lie in sector 1's stored bytes, which the chunks of 1024 bytes around them hold.
  uint64_t offset = kChunk + 10;
  uint32_t length = 10;
  // Asked through the file's own handle this time, so the range is first turned into the stored
  // bytes of its sector and then widened to chunks.
  ASSERT_TRUE(V::IOHandleGetPhysicalSpan(cell, &offset, &length, 0));
  // Rounds the sector's start down and its end up to whole chunks. If sector 1 were stored from
  // 1500 to 2600, the span would run from 1024 to 3072. The end is capped at the stored size
  // because the last chunk may be short.
  const uint64_t start = sectored.table[1] / 1024 * 1024;
  const uint64_t end = std::min<uint64_t>((sectored.table[2] + 1023) / 1024 * 1024, sectored.stored.size());
  EXPECT_EQ(offset, start);
  EXPECT_EQ(length, end - start);
  EXPECT_TRUE(SFileCloseFile(cell));
}

// The format counts a file's chunks in signed 32 bits: a file of 2 GiB or more is refused at
// open, one byte less opens, and no write grows a file to the limit.
TEST(RawMD5Read, FilesOfTwoGigabytesOrMoreAreRefused) {
  Corvanta::Test::TempDir temp;
  const std::string path = temp.Join("big.vrk");
  const uint64_t limit = uint64_t(2) << 30;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // Large enough to hold even the entry of 3 GiB and 7 bytes, so a refusal comes from the size
  // limit and not from data past the archive's end. The file stays sparse, so it takes next to no
  // disk space.
  ASSERT_EQ(::ftruncate(fd, off_t(kStart + (uint64_t(4) << 30))), 0);  // sparse
  ASSERT_EQ(::close(fd), 0);

  ArchiveFileHandle* file = nullptr;
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), V::kOpenFileRead, nullptr, &file));
  FilesTest::ArchiveSpec spec = Chunked();
  spec.file = file;
  spec.writable = false;
  TestArchive archive(spec);
  const struct {
    const char* name;
    uint64_t size;
    bool opens;
  } kSizes[] = {{"below.bin", limit - 1, true}, {"at.bin", limit, false}, {"beyond.bin", (uint64_t(3) << 30) + 7, false}};
  for (const auto& size : kSizes) {
    SCOPED_TRACE(size.name);
    FileEntry entry{};
    entry.position = kStart;
    entry.storedSize = entry.fileSize = size.size;
    entry.flags = kFileExists;
    archive.AddEntryAt(size.name, {}, entry);
    ArchiveFileHandle* cell = nullptr;
    // Taken anew for each size, so an error left by one refused open cannot satisfy the check of
    // the next.
    const int32_t since = ArchiveTest::NewestIndex();
    const bool opened = SFileOpenFile(archive.handle, size.name, 0, &cell) == kFileResultArchived;
    EXPECT_EQ(opened, size.opens);
    if (opened) EXPECT_TRUE(SFileCloseFile(cell));
    else EXPECT_TRUE(FilesTest::RecordedSince(since, "stop short of 2 GiB", E::kArchiveFileInvalid));
  }

  // Calls the write check directly with a hand-made state, which avoids writing 2 GiB of data to
  // reach the limit.
  V::RawMD5State state;
  state.chunkSize = kChunk;
  state.writeMode = true;
  state.filePosition = 0;
  const uint8_t byte = 1;
  const int32_t since = ArchiveTest::NewestIndex();
  // One byte at offset 2147483647 would bring the file to exactly 2147483648 bytes, the first size
  // that is refused.
  EXPECT_FALSE(V::RawMD5::ValidatedWrite(&state, &byte, limit - 1, 1));
  EXPECT_TRUE(FilesTest::RecordedSince(since, "stop short of 2 GiB", E::kArchiveInvalidParameter));
  EXPECT_EQ(state.digests.size, 0u);  // refused before the table grew
}

}  // namespace
