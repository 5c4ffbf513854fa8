// Delta files for the tests: patches from the archive's patch writer, delta files written through
// SFileCreateFile in pieces, stored delta data laid out by hand, and three versions of one file.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Archive/Tools/PatchWriter.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Delta/Delta.h"
#include "Files/FileFixtures.h"

namespace DeltaTest {

using ArchiveTest::Bytes;
using ArchiveTest::Kind;
using ArchiveTest::Make;

constexpr const char* kName = "Data\\levels.txt";

inline Bytes PatchOf(const Bytes& from, const Bytes& to) {
  Bytes patch;
  std::string error;
  EXPECT_TRUE(Corvanta::ArchiveTools::WriteBsdpPatch(from.data(), from.size(), to.data(), to.size(), &patch, &error)) << error;
  return patch;
}

inline Bytes Md5(const Bytes& bytes) {
  Bytes digest(16);
  Corvanta::Crypto::Md5Digest(digest.data(), bytes.data(), bytes.size());
  return digest;
}

// Creates the delta file (entry flags plus kFileDelta) with the patch's size and writes the patch:
// its chunks in a first piece of 64 bytes, the rest in pieces of `piece` bytes. The close's result.
inline bool WriteDelta(ArchiveHandle archive, const Bytes& patch, uint32_t flags = 0, size_t piece = 1000,
                       const char* name = kName) {
  ArchiveFileHandle* cell = nullptr;
  if (!SFileCreateFile(archive, name, uint32_t(patch.size()), flags | kFileDelta, &cell)) return false;
  bool written = true;
  for (size_t at = 0; written && at < patch.size();) {
    const size_t n = std::min(at == 0 ? size_t(64) : piece, patch.size() - at);
    written = SFileWriteFile(cell, patch.data() + at, uint32_t(n));
    at += n;
  }
  return SFileCloseFile(cell) && written;
}

// Stored data of a delta file: the metadata block, then the patch.
inline Bytes StoredDelta(const Bytes& patch, uint8_t byte2 = 0, uint32_t marker = System_Varko::kMetadataMarker) {
  Bytes stored(System_Varko::kMetadataBlockSize, 0);
  stored[0] = System_Varko::kMetadataBlockSize;
  stored[2] = byte2;
  Corvanta::ByteOrder::StoreLe32(stored.data() + 4, marker);
  Corvanta::ByteOrder::StoreLe32(stored.data() + 8, uint32_t(patch.size()));
  const Bytes md5 = Md5(patch);
  std::copy(md5.begin(), md5.end(), stored.begin() + 12);
  stored.insert(stored.end(), patch.begin(), patch.end());
  return stored;
}

// Three versions of one file. The last has two sectors while its patch needs three, so that the
// patch's sector table gets no room in the handle's allocation.
struct Versions {
  Bytes v1 = Make(Kind::Text, 10000, 1);
  Bytes v2 = Grown(v1, 9000, 2);
  Bytes v3 = Grown(v2, 8192, 3);

  // The first `size` bytes of `from` with every 97th byte changed, then new text up to `size`.
  static Bytes Grown(const Bytes& from, size_t size, uint32_t seed) {
    Bytes to(from.begin(), from.begin() + std::min(size, from.size()));
    for (size_t i = 0; i < to.size(); i += 97) to[i] = uint8_t(to[i] + seed);
    const Bytes tail = Make(Kind::Text, size - to.size(), seed);
    to.insert(to.end(), tail.begin(), tail.end());
    return to;
  }
};

// Reads the open file from its start in pieces of `piece` bytes; empty when a read fails.
inline Bytes ReadInPieces(ArchiveFileHandle* cell, size_t piece) {
  const uint64_t size = SFileGetFileSize(cell);
  Bytes bytes(static_cast<size_t>(size));
  for (size_t at = 0; at < bytes.size(); at += piece) {
    uint32_t count = 0;
    const uint32_t n = uint32_t(std::min(piece, bytes.size() - at));
    if (!System_Varko::IOHandleRead(cell, bytes.data() + at, at, n, &count) || count != n) return {};
  }
  return bytes;
}

}  // namespace DeltaTest
