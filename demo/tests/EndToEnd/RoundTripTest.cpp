// Files written into an archive on disk and read back after the archive was closed and opened
// again: sizes around the sector size, every compression list, writes in pieces of every kind; then
// the archive's layouts (format versions, raw-chunk MD5s, compressed tables).
#include <string>
#include <tuple>

#include "Corvanta/Test/TempDir.h"
#include "EndToEnd/EndToEnd.h"

namespace {

using namespace EndToEnd;

struct Compression {
  const char* name;
  std::vector<uint16_t> steps;  // empty: files stored without compression
};
const Compression kCompressions[] = {
    {"none", {}},
    {"zlib", {0x0002}},
    {"bzip2", {0x0010}},
    {"lzma", {0x0012}},
    {"sparse", {0x0020}},
    {"all", {0x0002, 0x0010, 0x0012, 0x0020}},
};

enum Piece : uint32_t { kWhole, kOneByte, kSevenBytes, kOneSector };
const char* const kPieceNames[] = {"Whole", "OneByte", "SevenBytes", "OneSector"};

using Param = std::tuple<uint32_t, size_t, Piece>;  // sector size, compression, piece

class RoundTrip : public ::testing::TestWithParam<Param> {
 protected:
  Corvanta::Test::TempDir temp;
};

TEST_P(RoundTrip, EveryFileReadsBackWithItsChecksums) {
  const auto [sector, compressionIndex, piece] = GetParam();
  const Compression& compression = kCompressions[compressionIndex];
  const std::string path = temp.Join("matrix.vrk");
  SFileCreateParams params;
  SFileInitCreateParams(&params);
  params.sectorSize = sector;
  ArchiveHandle archive = Create(path, &params);
  ASSERT_NE(archive, 0u);
  if (!compression.steps.empty())
    SFileSetCompressionList(archive, uint32_t(compression.steps.size()), compression.steps.data());
  const uint32_t flags = compression.steps.empty() ? 0 : kFileCompress;
  const size_t pieceSize = piece == kWhole ? 0 : piece == kOneByte ? 1 : piece == kSevenBytes ? 7 : sector;

  const size_t sizes[] = {0, 1, sector - 1, sector, sector + 1, 10 * size_t(sector) + 3};
  std::vector<Bytes> contents;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    contents.push_back(Content(sizes[i], uint32_t(i + 1)));
    ASSERT_TRUE(Write(archive, "Sizes\\" + std::to_string(sizes[i]) + ".bin", contents.back(), flags, pieceSize))
        << sizes[i];
  }
  ASSERT_TRUE(SFileCloseArchive(archive));

  archive = Open(path, kArchiveLoadTables);
  ASSERT_NE(archive, 0u);
  for (size_t i = 0; i < std::size(sizes); ++i) {
    SCOPED_TRACE(sizes[i]);
    const std::string name = "Sizes\\" + std::to_string(sizes[i]) + ".bin";
    bool ok = false;
    EXPECT_EQ(Read(archive, name, &ok), contents[i]);
    EXPECT_TRUE(ok);
    const FileEntry entry = Entry(archive, name);
    EXPECT_EQ(entry.fileSize, sizes[i]);
    EXPECT_EQ(entry.crc32, Crc32(contents[i]));
    // An empty file gets no write, so it may record no MD5 (all zero); a recorded one must be right.
    if (sizes[i] || Md5(entry.md5) != std::string(32, '0')) {
      EXPECT_EQ(Md5(entry.md5), Md5(contents[i]));
    }
    // Compression is kept only where it pays: never more than the content plus its sector table.
    if (flags && sizes[i] > 1) {
      const uint64_t sectors = (sizes[i] - 1) / sector + 1;
      EXPECT_LE(entry.storedSize, sizes[i] + 4 * (sectors + 2));
    }
    if (!flags) {
      EXPECT_EQ(entry.storedSize, sizes[i]);
    }
  }
  EXPECT_TRUE(SFileCloseArchive(archive));
}

INSTANTIATE_TEST_SUITE_P(Matrix, RoundTrip,
                         ::testing::Combine(::testing::Values(512u, 4096u),
                                            ::testing::Range<size_t>(0, std::size(kCompressions)),
                                            ::testing::Values(kWhole, kOneByte, kSevenBytes, kOneSector)),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return "S" + std::to_string(std::get<0>(info.param)) + "_" +
                                  kCompressions[std::get<1>(info.param)].name + "_" +
                                  kPieceNames[std::get<2>(info.param)];
                         });

// Header size at offset 4 of the archive header: 44 for format version 1, 208 for version 3.
uint32_t HeaderSize(const Bytes& file, size_t headerOffset) {
  uint32_t size = 0;
  std::memcpy(&size, file.data() + headerOffset + 4, 4);
  return size;
}

TEST(ArchiveLayouts, VersionsRawChunksAndCompressedTablesReadBack) {
  struct Case {
    const char* name;
    uint8_t extendedHeader;
    uint32_t rawChunkSize;
    uint8_t compressTables;
    uint32_t headerSize;
  } cases[] = {
      {"version 1", 0, 0, 0, 44},
      {"version 1, compressed tables", 0, 0, 1, 44},
      {"version 3", 1, 0, 0, 208},
      {"version 3 by raw chunks", 0, 4096, 0, 208},
      {"version 3, small raw chunks, compressed tables", 1, 1000, 1, 208},
  };
  const Bytes big = Content(50000, 7), small = Content(300, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Corvanta::Test::TempDir temp;
    const std::string path = temp.Join("layout.vrk");
    SFileCreateParams params;
    SFileInitCreateParams(&params);
    params.forceExtendedHeader = c.extendedHeader;
    params.rawChunkSize = c.rawChunkSize;
    params.compressTables = c.compressTables;
    ArchiveHandle archive = Create(path, &params);
    ASSERT_NE(archive, 0u);
    EXPECT_EQ(SFileGetRawChunkSize(archive), c.rawChunkSize);
    ASSERT_TRUE(Write(archive, "big.bin", big));
    ASSERT_TRUE(Write(archive, "plain\\small.bin", small, 0));
    ASSERT_TRUE(SFileCloseArchive(archive));
    EXPECT_EQ(HeaderSize(ReadDisk(path), 0), c.headerSize);

    archive = Open(path, kArchiveLoadTables);
    ASSERT_NE(archive, 0u);
    EXPECT_EQ(Read(archive, "big.bin"), big);
    EXPECT_EQ(Read(archive, "plain\\small.bin"), small);
    EXPECT_EQ(Enumerate(archive, nullptr, kEnumFiles | kEnumRecurse).size(), 2u);
    EXPECT_TRUE(SFileCloseArchive(archive));

    // Opened for writing, changed and written back once more: the layout survives a rewrite.
    archive = Open(path, kArchiveWritable);
    ASSERT_NE(archive, 0u);
    EXPECT_EQ(SFileRemoveFile(archive, "plain\\small.bin", 0), kFileResultArchived);
    ASSERT_TRUE(Write(archive, "again.bin", small));
    ASSERT_TRUE(SFileCloseArchive(archive));
    EXPECT_EQ(HeaderSize(ReadDisk(path), 0), c.headerSize);
    archive = Open(path, kArchiveLoadTables);
    ASSERT_NE(archive, 0u);
    EXPECT_EQ(Read(archive, "big.bin"), big);
    EXPECT_EQ(Read(archive, "again.bin"), small);
    EXPECT_EQ(SFileHasFile(archive, "plain\\small.bin", 0, nullptr), kLookupNotFound);
    EXPECT_TRUE(SFileCloseArchive(archive));
  }
}

}  // namespace
