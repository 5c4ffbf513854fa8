/*
 * Builds source archives with the packer and reads their entries back, either as stored or
 * decoded. WriteSourceArchive drives the writing: ordinary entries go straight to the packer,
 * enciphered ones take a detour through a scratch archive, and large ones are streamed from a
 * sparse disk file. The compression list is state of the open archive, so it is set again before
 * each packed add. ReadStored serves both the tests and the enciphering detour, and Pattern
 * defines the content of large entries for writer and reader alike.
 */
#include "GoldenInstall/SourceArchives.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>


#include "Corvanta/Archive/SComp.h"
#include "Corvanta/Archive/Tools/VrkPack.h"

namespace Corvanta::Installer::GoldenTest {
namespace {

namespace Pack = Corvanta::ArchiveTools::VrkPack;

// 4 MiB is 256 sectors of 16384 bytes, so each text starts on a sector boundary and the 255
// sectors after it are all zero.
constexpr uint64_t kPatternStride = 4u << 20;
// The terminator is not part of the pattern, hence the "sizeof - 1" wherever the length (56 bytes)
// is used.
const char kPatternText[] = "large entry, sparse sectors: only this text is not zero\n";

Pack::Settings Packed() {
  Pack::Settings settings;
  settings.sectorSize = kSectorSize;
  return settings;
}

// Stored and Enciphered also fall to zlib. For Stored the mask has no say, since
// WriteSourceArchive adds such entries with an empty compression setting.
uint16_t CompressionMask(Packing packing) {
  switch (packing) {
    case Packing::Bzip2:
      return System_SComp::kMaskBzip2;
    case Packing::Lzma:
      return System_SComp::kMaskLzma;
    default:
      return System_SComp::kMaskZlib;
  }
}

void SetCompression(ArchiveHandle archive, uint16_t mask) { SFileSetCompressionList(archive, 1, &mask); }

// The entry packed in zlib sectors in a scratch archive, then its stored bytes enciphered with the
// file key of its name as the reader deciphers them.
void AddEnciphered(ArchiveHandle writing, const std::string& scratchFolder, const SourceEntry& source) {
  const std::string scratchPath = scratchFolder + "/enciphered-scratch.vrk";
  std::string error;
  ArchiveHandle scratch = 0;
  ASSERT_TRUE(Pack::CreateArchive(scratchPath, Packed(), &scratch, &error)) << error;
  ASSERT_TRUE(Pack::AddBytes(scratch, source.name, source.bytes.data(), source.bytes.size(), Packed(), &error))
      << error;
  // Closed and opened again so that the entry is read back from a finished archive.
  ASSERT_TRUE(Pack::CloseArchive(scratch, scratchPath, &error)) << error;
  ASSERT_TRUE(Pack::OpenArchive(scratchPath, &scratch, &error)) << error;
  StoredEntry packed = ReadStored(scratch, source.name);
  EXPECT_TRUE(SFileCloseArchive(scratch));
  ::unlink(scratchPath.c_str());
  ASSERT_TRUE(packed.found);
  ASSERT_NE(packed.entry.flags & kFileCompress, 0u) << "zlib sectors expected";

  Bytes& stored = packed.stored;
  // The encipher call takes this copy with the encrypted flag already set, and the same copy later
  // becomes the entry of the written file, so flags and bytes agree.
  FileEntry entry = packed.entry;
  entry.flags |= kFileEncrypted;
  // The key comes from the name, so the entry must be created below under exactly this name.
  ASSERT_TRUE(SFileEncipherStoredData(source.name.c_str(), &entry, 0, kSectorSize, stored.data(), stored.size()))
      << Pack::LibraryError();

  // The stored bytes go in as they are, their sums with the entry, as a block copy writes them.
  uint32_t sums = 0;
  // The writer's checksum flags are off just for this raw write and are put back at the end, so
  // later entries in the same archive are written as before.
  ASSERT_TRUE(SFileGetChecksumFlags(writing, &sums));
  ASSERT_TRUE(SFileSetChecksumFlags(writing, 0));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileCreateFile(writing, source.name.c_str(), uint32_t(stored.size()), kOpenRaw, &cell))
      << Pack::LibraryError();
  // The file was created with the stored size; the unpacked size and the flags come with this
  // entry.
  SFileSetFileEntry(cell, &entry);
  EXPECT_TRUE(SFileWriteFile(cell, stored.data(), uint32_t(stored.size())));
  EXPECT_TRUE(SFileCloseFile(cell));
  EXPECT_TRUE(SFileSetChecksumFlags(writing, sums));
}

// The pattern written into a sparse disk file, which the packer streams into the archive.
void AddLarge(ArchiveHandle writing, const std::string& scratchFolder, const LargeEntry& large) {
  const std::string path = scratchFolder + "/large-scratch.bin";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  for (uint64_t at = 0; at < large.size; at += kPatternStride) {
    // Cuts the text when the entry ends inside it, so nothing is written past large.size.
    const Bytes text = PatternBytes(at, size_t(std::min<uint64_t>(sizeof kPatternText - 1, large.size - at)));
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), off_t(at)), ssize_t(text.size()));
  }
  // Extends the file over the tail after the last text. Without it a 110 MiB entry would end at
  // 108 MiB plus 56 bytes. The gaps read as zeros and need no writes.
  ASSERT_EQ(::ftruncate(fd, off_t(large.size)), 0);
  ASSERT_EQ(::close(fd), 0);
  SetCompression(writing, System_SComp::kMaskSparseZlib);
  std::string error;
  uint64_t size = 0;
  EXPECT_TRUE(Pack::AddDiskFile(writing, large.name, path, Packed(), &size, &error)) << error;
  ::unlink(path.c_str());
}

}  // namespace

uint8_t Pattern(uint64_t offset) {
  // Offset 4194306 is 2 into the second stride and gives the 'r' of "large"; from 56 on, the rest
  // of a stride is zero.
  const uint64_t inStride = offset % kPatternStride;
  return inStride < sizeof kPatternText - 1 ? uint8_t(kPatternText[inStride]) : 0;
}

Bytes PatternBytes(uint64_t offset, size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = Pattern(offset + i);
  return bytes;
}

void WriteSourceArchive(const std::string& path, const std::string& scratchFolder,
                        const std::vector<SourceEntry>& entries, const std::vector<LargeEntry>& large) {
  std::string error;
  ArchiveHandle writing = 0;
  ASSERT_TRUE(Pack::CreateArchive(path, Packed(), &writing, &error)) << error;
  Pack::Settings stored = Packed();
  // No compression, but the same sector size as the other entries.
  stored.compression.clear();
  for (const SourceEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    if (entry.packing == Packing::Enciphered) {
      AddEnciphered(writing, scratchFolder, entry);
      continue;
    }
    // Must come before the add, as the previous entry may have left another codec set.
    SetCompression(writing, CompressionMask(entry.packing));
    EXPECT_TRUE(Pack::AddBytes(writing, entry.name, entry.bytes.data(), entry.bytes.size(),
                               entry.packing == Packing::Stored ? stored : Packed(), &error))
        << error;
  }
  for (const LargeEntry& entry : large) AddLarge(writing, scratchFolder, entry);
  ASSERT_TRUE(Pack::CloseArchive(writing, path, &error)) << error;
}

StoredEntry ReadStored(ArchiveHandle archive, const std::string& name) {
  StoredEntry out;
  ArchiveFileHandle* cell = nullptr;
  // The raw open yields sectors still packed, and enciphered if they were. An absent name returns
  // with found false.
  if (SFileOpenFileEx(archive, name.c_str(), nullptr, kOpenRaw, &cell, nullptr, -1) != kFileResultArchived) return out;
  out.found = SFileGetOpenFileEntry(cell, &out.entry);
  out.stored.resize(size_t(out.entry.storedSize));
  uint32_t count = 0;
  // A short or failed read also counts as not found; an entry without stored bytes skips the read.
  if (!out.stored.empty() && (!SFileReadFile(cell, out.stored.data(), uint32_t(out.stored.size()), &count) ||
                              count != out.stored.size()))
    out.found = false;
  EXPECT_TRUE(SFileCloseFile(cell));
  return out;
}

ReadEntry ReadContent(ArchiveHandle archive, const std::string& name) {
  ReadEntry out;
  ArchiveFileHandle* cell = nullptr;
  if (SFileOpenFileEx(archive, name.c_str(), nullptr, 0, &cell, nullptr, -1) != kFileResultArchived) return out;
  const uint64_t size = SFileGetFileSize(cell);
  // All bits set is the library's answer for a size it cannot give.
  out.found = size != ~uint64_t(0);
  if (out.found) out.bytes.resize(size_t(size));
  uint32_t count = 0;
  // An empty entry is found with no bytes, without a read.
  if (out.found && size && (!SFileReadFile(cell, out.bytes.data(), uint32_t(size), &count) || count != size))
    out.found = false;
  EXPECT_TRUE(SFileCloseFile(cell));
  return out;
}

// Enciphered gives zlib's byte, because such an entry is packed in zlib sectors before it is
// enciphered.
uint8_t SectorMethod(Packing packing) {
  switch (packing) {
    case Packing::Stored:
      return 0;
    case Packing::Bzip2:
    case Packing::Lzma:
      return uint8_t(CompressionMask(packing));
    default:
      return System_SComp::kMaskZlib;
  }
}

}  // namespace Corvanta::Installer::GoldenTest
