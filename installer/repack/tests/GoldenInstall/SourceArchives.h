// Source archives for the whole-install tests, written with the packer: entries stored, or in
// zlib, bzip2, LZMA or sparse sectors, enciphered entries (which the archive library reads but
// its writers cannot make), and large entries streamed from sparse disk files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Installer::GoldenTest {

using Bytes = std::vector<uint8_t>;

enum class Packing { Stored, Zlib, Bzip2, Lzma, Enciphered };

struct SourceEntry {
  std::string name;  // as stored, '\' separators
  Bytes bytes;
  Packing packing;
};

// A large entry whose content is Pattern(offset) for each offset; streamed from a sparse disk file
// into sparse-then-zlib sectors.
struct LargeEntry {
  std::string name;
  uint64_t size;
};

// Byte `offset` of every large entry: zero but for a short text every 4 MiB, so that the sparse
// sectors have something to keep.
uint8_t Pattern(uint64_t offset);
// `count` bytes of the pattern from `offset`.
Bytes PatternBytes(uint64_t offset, size_t count);

// The sector size of the archives the installer creates: a source archive with the same one can
// have its entries copied block for block.
constexpr uint32_t kSectorSize = 16384;

// Writes a new archive at path with the entries (each packed as it says) and the large entries;
// the scratch folder takes the temporary files the enciphered and large entries need. Failures
// are test failures.
void WriteSourceArchive(const std::string& path, const std::string& scratchFolder,
                        const std::vector<SourceEntry>& entries, const std::vector<LargeEntry>& large = {});

// What an archive holds for a name: the stored bytes as they lie in the archive and its entry.
struct StoredEntry {
  bool found = false;
  FileEntry entry{};
  Bytes stored;
};
StoredEntry ReadStored(ArchiveHandle archive, const std::string& name);
// The content of an entry through the archive library's decoding open; found false when absent.
struct ReadEntry {
  bool found = false;
  Bytes bytes;
};
ReadEntry ReadContent(ArchiveHandle archive, const std::string& name);

// The method byte that leads each compressed sector of the packing (0 for none).
uint8_t SectorMethod(Packing packing);

}  // namespace Corvanta::Installer::GoldenTest
