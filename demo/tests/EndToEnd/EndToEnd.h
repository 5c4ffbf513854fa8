// Helpers of the black-box tests of the archive library: they reach it only through its public
// calls (SFile.h, VarkoIO.h, SComp.h), with archives on disk made by SFileCreateArchive or the packer.
#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Corvanta/Archive/SComp.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Crypto.h"

namespace EndToEnd {

using Bytes = std::vector<uint8_t>;

// Text with runs of zeros between its stretches: every codec of the list finds something to do.
inline Bytes Content(size_t size, uint32_t seed) {
  static const char* words[] = {"sector ", "archive ", "the ", "block ", "table\n", "of ", "file "};
  std::mt19937 random(seed);
  Bytes bytes(size);
  size_t at = 0;
  while (at < size) {
    if (random() % 4 == 0) {
      at += random() % 200;  // zeros
      continue;
    }
    for (const char* w = words[random() % 7]; *w && at < size; ++w) bytes[at++] = uint8_t(*w);
    if (random() % 9 == 0 && at < size) bytes[at++] = uint8_t(random());
  }
  return bytes;
}

inline uint32_t Crc32(const Bytes& bytes) {
  return uint32_t(crc32(crc32(0, nullptr, 0), bytes.data(), uInt(bytes.size())));
}

inline std::string Md5(const uint8_t digest[16]) {
  char hex[33];
  Corvanta::Crypto::DigestToHex(digest, 16, hex);
  return hex;
}
inline std::string Md5(const Bytes& bytes) {
  uint8_t digest[16];
  Corvanta::Crypto::Md5Digest(digest, bytes.data(), bytes.size());
  return Md5(digest);
}

inline Bytes ReadDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void WriteDisk(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A new archive in a new disk file; 0 on failure.
inline ArchiveHandle Create(const std::string& path, const SFileCreateParams* params = nullptr,
                            uint32_t userData = 0, uint32_t priority = 0) {
  ArchiveFileHandle* file = nullptr;
  if (!System_Varko::OpenDiskFileIO(path.c_str(), 0, &file)) return 0;
  ArchiveHandle handle = 0;
  const bool created = SFileCreateArchive(file, path.c_str(), priority, userData, &handle, params);
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&file));
  return created ? handle : 0;
}

inline ArchiveHandle Open(const std::string& path, uint32_t flags = 0, uint32_t priority = 0) {
  ArchiveHandle handle = 0;
  return SFileOpenArchive(path.c_str(), priority, flags, &handle) ? handle : 0;
}

// Creates the file and writes it in pieces of at most `piece` bytes (0 = one piece); the close's
// result and every write's.
inline bool Write(ArchiveHandle archive, const std::string& name, const Bytes& bytes, uint32_t flags = kFileCompress,
                  size_t piece = 0) {
  ArchiveFileHandle* cell = nullptr;
  if (!SFileCreateFile(archive, name.c_str(), uint32_t(bytes.size()), flags, &cell)) return false;
  bool written = true;
  const size_t step = piece ? piece : std::max<size_t>(1, bytes.size());
  for (size_t at = 0; written && at < bytes.size(); at += step)
    written = SFileWriteFile(cell, bytes.data() + at, uint32_t(std::min(step, bytes.size() - at)));
  return SFileCloseFile(cell) && written;
}

// The whole file through SFileReadFile; *ok false when the open or a read failed.
inline Bytes Read(ArchiveHandle archive, const std::string& name, bool* ok = nullptr, uint32_t flags = 0) {
  bool dummy;
  bool& good = ok ? *ok : dummy;
  good = false;
  ArchiveFileHandle* cell = nullptr;
  if (SFileOpenFile(archive, name.c_str(), flags, &cell) != kFileResultArchived) return {};
  const uint64_t size = SFileGetFileSize(cell);
  Bytes bytes(size_t(size < (64u << 20) ? size : 0));
  uint32_t count = 0;
  good = size < (64u << 20) && (size == 0 || SFileReadFile(cell, bytes.data(), uint32_t(size), &count)) &&
         count == size;
  EXPECT_TRUE(SFileCloseFile(cell));
  return bytes;
}

inline FileEntry Entry(ArchiveHandle archive, const std::string& name) {
  FileEntry entry{};
  EXPECT_TRUE(SFileGetFileEntry(archive, name.c_str(), nullptr, 0, nullptr, nullptr, &entry)) << name;
  return entry;
}

// Every name the enumerator reports with its result code, until a done result (which ends the list).
inline std::vector<std::pair<std::string, uint32_t>> Enumerate(ArchiveHandle archive, const char* mask, uint32_t flags,
                                                               uint32_t* done = nullptr, size_t bufferSize = 1024) {
  std::vector<std::pair<std::string, uint32_t>> names;
  Corvanta::Varko::Enumerator* enumerator = nullptr;
  if (!SFileOpenArchiveEnumerator(archive, mask, flags, &enumerator)) return names;
  std::vector<char> buffer(bufferSize);
  for (;;) {
    const uint32_t result = SFileEnumeratorNext(enumerator, buffer.data(), buffer.size());
    if (result == kEnumDone || result == kEnumDoneIncomplete) {
      if (done) *done = result;
      break;
    }
    names.push_back({buffer.data(), result});
    if (result == kEnumNameTooLong) {
      if (done) *done = SFileEnumeratorNext(enumerator, buffer.data(), buffer.size());
      break;
    }
  }
  EXPECT_TRUE(SFileCloseEnumerator(enumerator));
  return names;
}

}  // namespace EndToEnd
