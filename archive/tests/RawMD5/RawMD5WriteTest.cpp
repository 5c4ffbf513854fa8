// Files written into archives with raw-chunk MD5s: the digest table after the stored data, however
// the file is written, rewrites in place, and the failures that must not leave a file behind.
#include <gtest/gtest.h>

#include "IO/IOStack.h"
#include "RawMD5/RawChunkFixtures.h"

namespace {

using namespace RawChunkTest;
using ArchiveTest::Kind;
using ArchiveTest::Make;
namespace V = System_Varko;

FilesTest::ArchiveSpec Chunked(uint32_t chunk) {
  FilesTest::ArchiveSpec spec;
  spec.rawChunkSize = chunk;
  return spec;
}

// Writes the bytes in pieces of `piece` bytes (0: one piece); the close's result.
bool WriteInPieces(ArchiveHandle archive, const char* name, const Bytes& bytes, uint32_t flags, size_t piece) {
  ArchiveFileHandle* cell = nullptr;
  if (!SFileCreateFile(archive, name, uint32_t(bytes.size()), flags, &cell)) return false;
  if (piece == 0) piece = bytes.size();
  bool written = true;
  for (size_t at = 0; at < bytes.size() && written; at += piece)
    written = SFileWriteFile(cell, bytes.data() + at, uint32_t(std::min(piece, bytes.size() - at)));
  return SFileCloseFile(cell) && written;
}

FileEntry EntryOf(ArchiveHandle archive, const char* name) {
  FileEntry entry{};
  EXPECT_TRUE(SFileGetFileEntry(archive, name, nullptr, 0, nullptr, nullptr, &entry)) << name;
  return entry;
}

// The stored data of an entry and the digest table after it, as the device holds them.
struct OnDevice {
  Bytes stored, table;
};
OnDevice Stored(const TestArchive& archive, const FileEntry& entry) {
  const uint32_t chunk = archive.object->header.rawChunkSize;
  const uint64_t count = (entry.storedSize + chunk - 1) / chunk;
  const auto at = archive.device.bytes.begin() + ptrdiff_t(entry.position);
  OnDevice out;
  out.stored.assign(at, at + ptrdiff_t(entry.storedSize));
  out.table.assign(at + ptrdiff_t(entry.storedSize), at + ptrdiff_t(entry.storedSize + count * 16));
  return out;
}

TEST(RawMD5Write, PiecesOfAnySizeGiveTheDigestsOfOneWrite) {
  const Bytes content = Make(Kind::Text, 3 * 4096 + 2048, 1);
  struct Layout {
    const char* name;
    uint32_t chunk;
  } layouts[] = {{"chunks of 4096", 4096}, {"chunks of 16, smaller than a sector table", 16}};
  struct Form {
    const char* name;
    uint32_t flags;
  } forms[] = {{"plain", 0}, {"sectors", kFileCompress}};
  const size_t pieces[] = {0, 1, 1000, 4096, 4097, 5000};
  for (const Layout& layout : layouts) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(layout.name) + ", " + form.name);
      TestArchive archive(Chunked(layout.chunk));
      Bytes once;  // the stored data of the file written in one piece
      for (size_t piece : pieces) {
        SCOPED_TRACE(piece);
        const std::string name = "file" + std::to_string(piece);
        ASSERT_TRUE(WriteInPieces(archive.handle, name.c_str(), content, form.flags, piece));
        const OnDevice written = Stored(archive, EntryOf(archive.handle, name.c_str()));
        if (piece == 0) once = written.stored;
        EXPECT_EQ(written.stored, once);
        EXPECT_EQ(written.table, Digests(written.stored, layout.chunk));
      }
      // Every file reads back through its checks: no digest table lies over another file's data.
      for (size_t piece : pieces)
        EXPECT_EQ(FilesTest::ReadWhole(archive.handle, ("file" + std::to_string(piece)).c_str()), content) << piece;
    }
  }
}

TEST(RawMD5Write, AFileRewrittenInPlaceGetsTheDigestsOfItsNewData) {
  struct Form {
    const char* name;
    uint32_t flags;
    Bytes before, after;
  } forms[] = {
      {"plain", 0, Make(Kind::Random, 3 * 4096 + 100, 2), Make(Kind::Random, 2 * 4096 + 7, 3)},
      {"sectors", kFileCompress, Make(Kind::Text, 3 * 4096, 4), Make(Kind::Zeros, 4096 + 1)},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    TestArchive archive(Chunked(4096));
    ASSERT_TRUE(WriteInPieces(archive.handle, "file.bin", form.before, form.flags, 0));
    ArchiveFileHandle* cell = nullptr;
    ASSERT_EQ(SFileOpenFile(archive.handle, "file.bin", kOpenInPlace, &cell), kFileResultArchived);
    EXPECT_TRUE(SFileWriteFile(cell, form.after.data(), uint32_t(form.after.size())));
    EXPECT_TRUE(SFileCloseFile(cell));
    const OnDevice written = Stored(archive, EntryOf(archive.handle, "file.bin"));
    EXPECT_EQ(written.table, Digests(written.stored, 4096));
    EXPECT_EQ(FilesTest::ReadWhole(archive.handle, "file.bin"), form.after);
  }
}

TEST(RawMD5Write, AFileWhoseDigestsTheArchiveRefusedIsNoFile) {
  const Bytes content = Make(Kind::Random, 2 * 4096 + 10, 5);
  TestArchive archive(Chunked(4096));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileCreateFile(archive.handle, "lost.bin", uint32_t(content.size()), 0, &cell));
  ASSERT_TRUE(SFileWriteFile(cell, content.data(), uint32_t(content.size())));
  archive.device.failWrites = true;  // the data is down; the digest table, written at the close, is not
  EXPECT_FALSE(SFileCloseFile(cell));
  archive.device.failWrites = false;
  EXPECT_EQ(SFileHasFile(archive.handle, "lost.bin", 0, nullptr), kLookupNotFound);
}

TEST(RawMD5Write, AFailedReadWhileWritingKeepsTheDigestsWritten) {
  const Bytes content = Make(Kind::Random, 3 * 4096, 6);
  TestArchive archive(Chunked(4096));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileCreateFile(archive.handle, "file.bin", uint32_t(content.size()), 0, &cell));
  ASSERT_TRUE(SFileWriteFile(cell, content.data(), 2 * 4096));
  V::IOHandle* raw = RawHandleOf(cell);
  ASSERT_NE(raw, nullptr);
  Bytes bytes(10);
  V::IORequest request = V::MakeIORequest(V::kIORead, raw);
  request.buffer = bytes.data();
  request.offset = cell->io->entry.position + content.size();  // one past the data
  request.length = 10;
  EXPECT_FALSE(V::SendIORequest(raw, &request));
  ASSERT_TRUE(SFileWriteFile(cell, content.data() + 2 * 4096, 4096));
  EXPECT_TRUE(SFileCloseFile(cell));
  EXPECT_EQ(FilesTest::ReadWhole(archive.handle, "file.bin"), content);
}

}  // namespace
