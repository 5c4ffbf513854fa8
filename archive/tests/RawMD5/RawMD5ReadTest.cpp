// Reads of archived files through their raw-chunk MD5 checks: which chunks a read checks, what it
// reads for them, damaged chunks, ranges outside the data, digest tables outside the archive,
// physical spans, and files of more than 4 GiB.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Corvanta/Test/TempDir.h"
#include "IO/IOStack.h"
#include "RawMD5/RawChunkFixtures.h"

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
      TestArchive archive(Chunked());
      const FileEntry entry = AddPlain(archive, "data.bin", content);
      if (d.at >= 0) archive.device.bytes[entry.position + d.at] ^= 0x20;
      const bool touched = d.at >= 0 && uint64_t(d.at) / kChunk >= r.offset / kChunk &&
                           uint64_t(d.at) / kChunk <= (r.offset + r.length - 1) / kChunk;
      ArchiveFileHandle* cell = nullptr;
      ASSERT_EQ(SFileOpenFile(archive.handle, "data.bin", 0, &cell), kFileResultArchived);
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
  const uint64_t table = kStart + size;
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
  ASSERT_TRUE(ReadRange(cell, 0, 1, &bytes));
  ASSERT_EQ(archive.device.reads.size(), 2u);  // the table, then chunk 0
  EXPECT_EQ(archive.device.reads[0].offset, table);
  EXPECT_EQ(archive.device.reads[0].length, 4u * 16);
  EXPECT_EQ(archive.device.reads[1].offset, kStart);
  EXPECT_EQ(archive.device.reads[1].length, kChunk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range.name);
    archive.device.reads.clear();
    ASSERT_TRUE(ReadRange(cell, c.range.offset, c.range.length, &bytes));
    EXPECT_EQ(bytes, Slice(content, c.range.offset, c.range.length));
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
  V::IOHandle* raw = RawHandleOf(cell);
  ASSERT_NE(raw, nullptr);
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
    EXPECT_EQ(request.length, 0u);
  }
  Bytes bytes;
  EXPECT_TRUE(ReadRange(cell, content.size() - 10, 10, &bytes));  // the end itself is fine
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST(RawMD5Read, ADigestTableOutsideTheArchiveIsNeverRead) {
  // An entry that claims 64 GiB of stored data in an archive of a few kilobytes: its digest table
  // would lie far past the archive's end.
  const Bytes content = Make(Kind::Random, 2 * kChunk, 4);
  TestArchive archive(Chunked());
  FileEntry entry = AddPlain(archive, "data.bin", content);
  const uint64_t claimed = uint64_t(1) << 36;
  entry.storedSize = entry.fileSize = claimed;
  archive.object->blockTable.back() = entry;
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "data.bin", 0, &cell), kFileResultArchived);
  archive.device.reads.clear();
  const int32_t since = ArchiveTest::NewestIndex();
  Bytes bytes;
  EXPECT_FALSE(ReadRange(cell, 0, 100, &bytes));
  EXPECT_TRUE(FilesTest::RecordedSince(since, "lies past the archive's end", E::kArchiveFileInvalid));
  for (const IOTest::Device::Transfer& read : archive.device.reads) EXPECT_LT(read.offset, archive.device.bytes.size());
  EXPECT_TRUE(SFileCloseFile(cell));
}

TEST(RawMD5Read, PhysicalSpansWidenToWholeChunksWithinTheStoredData) {
  const Bytes content = Make(Kind::Random, 3 * kChunk + kChunk / 2, 5);
  const Bytes small = Make(Kind::Random, 1000, 6);
  TestArchive archive(Chunked());
  AddPlain(archive, "data.bin", content);
  AddPlain(archive, "small.bin", small);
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
  TestArchive archive(Chunked(1024));
  AddChunked(archive, "text.txt", sectored.stored, content.size(), kFileCompress, true, &content);
  EXPECT_EQ(FilesTest::ReadWhole(archive.handle, "text.txt"), content);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "text.txt", 0, &cell), kFileResultArchived);
  // Bytes 10 to 20 lie in sector 1's stored bytes, which the chunks of 1024 bytes around them hold.
  uint64_t offset = kChunk + 10;
  uint32_t length = 10;
  ASSERT_TRUE(V::IOHandleGetPhysicalSpan(cell, &offset, &length, 0));
  const uint64_t start = sectored.table[1] / 1024 * 1024;
  const uint64_t end = std::min<uint64_t>((sectored.table[2] + 1023) / 1024 * 1024, sectored.stored.size());
  EXPECT_EQ(offset, start);
  EXPECT_EQ(length, end - start);
  EXPECT_TRUE(SFileCloseFile(cell));
}

// Files of 2 GiB and more count their chunks in 64 bits: a file of 4 GiB and three and a half
// chunks (a sparse archive file) is checked at its start, across 2 GiB and across 4 GiB.
TEST(RawMD5Read, FilesBeyondFourGigabytesAreCheckedInEveryChunk) {
  Corvanta::Test::TempDir temp;
  const std::string path = temp.Join("big.vrk");
  const uint64_t size = (uint64_t(4) << 30) + 3 * kChunk + kChunk / 2;
  const uint64_t count = (size - 1) / kChunk + 1;
  const uint64_t tailAt = uint64_t(4) << 30;  // the last four chunks hold data, the rest are zeros
  const Bytes tail = Make(Kind::Random, size - tailAt, 8);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  auto put = [&](const void* bytes, size_t length, uint64_t at) {
    ASSERT_EQ(::pwrite(fd, bytes, length, off_t(at)), ssize_t(length));
  };
  ASSERT_EQ(::ftruncate(fd, off_t(kStart + size + count * 16)), 0);
  put(tail.data(), tail.size(), kStart + tailAt);
  const Bytes zeros(kChunk, 0);
  const Bytes zeroDigest = Digests(zeros, kChunk);
  for (uint64_t chunk : {uint64_t(0), (uint64_t(2) << 30) / kChunk - 1, (uint64_t(2) << 30) / kChunk, tailAt / kChunk - 1})
    put(zeroDigest.data(), 16, kStart + size + chunk * 16);
  const Bytes tailDigests = Digests(tail, kChunk);
  put(tailDigests.data(), tailDigests.size(), kStart + size + (count - 4) * 16);
  ASSERT_EQ(::close(fd), 0);

  ArchiveFileHandle* file = nullptr;
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), V::kOpenFileRead, nullptr, &file));
  FilesTest::ArchiveSpec spec = Chunked();
  spec.file = file;
  spec.writable = false;
  TestArchive archive(spec);
  FileEntry entry{};
  entry.position = kStart;
  entry.storedSize = entry.fileSize = size;
  entry.flags = kFileExists;
  archive.AddEntryAt("big.bin", {}, entry);

  ArchiveFileHandle* cell = nullptr;
  ASSERT_EQ(SFileOpenFile(archive.handle, "big.bin", 0, &cell), kFileResultArchived);
  Bytes bytes;
  ASSERT_TRUE(ReadRange(cell, 0, 100, &bytes));
  EXPECT_EQ(bytes, Bytes(100, 0));
  ASSERT_TRUE(ReadRange(cell, (uint64_t(2) << 30) - 100, 200, &bytes));
  EXPECT_EQ(bytes, Bytes(200, 0));
  ASSERT_TRUE(ReadRange(cell, tailAt - 100, uint32_t(tail.size() + 100), &bytes));
  Bytes expected(100, 0);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(bytes, expected);
  EXPECT_TRUE(SFileCloseFile(cell));

  // A damaged byte in the last chunk, past 4 GiB, fails the read.
  const int again = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(again, 0);
  const uint8_t flipped = tail.back() ^ 0x01;
  ASSERT_EQ(::pwrite(again, &flipped, 1, off_t(kStart + size - 1)), 1);
  ASSERT_EQ(::close(again), 0);
  ASSERT_EQ(SFileOpenFile(archive.handle, "big.bin", 0, &cell), kFileResultArchived);
  const int32_t since = ArchiveTest::NewestIndex();
  EXPECT_FALSE(ReadRange(cell, size - 10, 10, &bytes));
  EXPECT_TRUE(FilesTest::RecordedSince(since, "ValidateBlock fail 1048579 2048", E::kArchiveFileInvalid));
  EXPECT_TRUE(SFileCloseFile(cell));
}

}  // namespace
