// Test archives written through the archive library's own calls.
#include "Corvanta/Network/Test/TestArchive.h"

#include <algorithm>
#include <cstring>

#include "Corvanta/Crypto.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/VarkoIO.h"

namespace Corvanta::Network::Test {

// Builds reproducible archive members, writes them into an archive and reduces an archive to one
// SHA-1, so that two archives can be compared by content. MakeMembers makes names and data from
// the seed alone, WriteTestArchive stores them in the order given, and HashArchive reads every
// listed file back through SFile. The member sizes add up to exactly total, and a total of 0 gives
// no members.
std::vector<ArchiveMember> MakeMembers(uint64_t total, uint64_t seed) {
  std::vector<ArchiveMember> members;
  uint64_t made = 0;
  for (uint64_t i = 0; made < total; ++i) {
    // Sizes run from 64 KiB to just under 64 KiB + 2 MiB, and the last one is cut to what is left.
    // With seed 0 the first are 65536, 1065984 and 2066432 bytes.
    const uint64_t size = std::min<uint64_t>(total - made, (64u << 10) + (i * 977 * 1024 + seed * 31) % (2u << 20));
    ArchiveMember member;
    member.name = "Data\\file" + std::to_string(i) + (i % 3 == 1 ? ".txt" : ".bin");
    member.compressed = i % 3 == 1;
    if (member.compressed) {
      static const char words[] = "the quick streamed chunk jumps over the lazy partial file ";
      member.data.resize(size);
      // Steps of 7 through the words, moved on by one every 61 bytes and by the member's index,
      // keep the text compressible without repeating one plain line. The - 1 leaves out the
      // terminating zero.
      for (uint64_t j = 0; j < size; ++j) member.data[j] = words[(j * 7 + j / 61 + i) % (sizeof words - 1)];
    } else {
      // Each member gets its own seed, so no two raw members of a set start from the same state.
      member.data = GenerateBody(size_t(size), seed * 1000 + i);
    }
    made += size;
    members.push_back(std::move(member));
  }
  return members;
}

bool WriteTestArchive(const std::string& path, const std::vector<ArchiveMember>& members, std::string* error,
                      uint32_t rawChunkSize) {
  ArchiveFileHandle* file = nullptr;
  if (!System_Varko::OpenDiskFileIO(path.c_str(), System_Varko::kOpenFileRead, &file)) {
    *error = "cannot create " + path;
    return false;
  }
  SFileCreateParams params;
  SFileInitCreateParams(&params);
  params.rawChunkSize = rawChunkSize;
  ArchiveHandle archive = 0;
  const bool created = SFileCreateArchive(file, path.c_str(), 0, 0, &archive, &params);
  (void)System_Varko::ReleaseIOHandle(&file);  // the archive holds its own reference
  if (!created) {
    *error = "cannot create an archive in " + path;
    return false;
  }
  for (const ArchiveMember& member : members) {
    ArchiveFileHandle* cell = nullptr;
    const uint32_t flags = member.compressed ? kFileCompress : 0;
    // The size is passed as 32 bits, so a member must stay below 4 GiB.
    bool ok = SFileCreateFile(archive, member.name.c_str(), uint32_t(member.data.size()), flags, &cell);
    ok = ok && SFileWriteFile(cell, member.data.data(), uint32_t(member.data.size()));
    // The close comes first in the expression so that it runs even after a failed write, and its
    // own failure counts as well.
    ok = SFileCloseFile(cell) && ok;
    if (!ok) {
      SFileAbortArchive(archive);
      *error = "cannot write " + member.name + " into " + path;
      return false;
    }
  }
  if (!SFileCloseArchive(archive)) {
    *error = "cannot close " + path;
    return false;
  }
  return true;
}

namespace {
// High half of each byte first: 0x3f becomes "3f", 20 bytes become 40 digits.
std::string Hex(const uint8_t digest[20]) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 20; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}
}  // namespace

std::string Sha1Hex(const void* bytes, size_t count) {
  uint8_t digest[20];
  Crypto::Sha1Digest(digest, bytes, count);
  return Hex(digest);
}

// The hash runs over name and contents of each file in the enumerator's order, so the same files
// listed in another order hash differently. Any failure gives an empty string, which no real hash
// equals.
std::string HashArchive(const std::string& path) {
  ArchiveHandle archive = 0;
  if (!SFileOpenArchive(path.c_str(), 0, 0, &archive)) return "";
  Varko::Enumerator* enumerator = nullptr;
  if (!SFileOpenArchiveEnumerator(archive, nullptr, kEnumRecurse | kEnumFiles, &enumerator)) {
    (void)SFileCloseArchive(archive);  // opened for reading only
    return "";
  }
  Crypto::Sha1Context sha;
  Crypto::Sha1Init(&sha);
  char name[1024];
  bool ok = true;
  for (uint32_t kind; ok && (kind = SFileEnumeratorNext(enumerator, name, sizeof name)) != kEnumDone &&
                      kind != kEnumDoneIncomplete;) {
    if (kind != kEnumFile) continue;
    ArchiveFileHandle* cell = nullptr;
    ok = SFileOpenFile(archive, name, 0, &cell) != kFileResultFailed;
    std::string data(ok ? size_t(SFileGetFileSize(cell)) : 0, '\0');
    uint32_t count = 0;
    // An empty file skips the read; for others a read shorter than the file size is a failure.
    ok = ok && (data.empty() || (SFileReadFile(cell, data.data(), uint32_t(data.size()), &count) && count == data.size()));
    if (cell) (void)SFileCloseFile(cell);  // read only
    // The name goes in with its terminating zero, which marks where the name ends and the data
    // begins: "ab" with "c" and "a" with "bc" hash differently.
    Crypto::Sha1Update(&sha, name, std::strlen(name) + 1);
    Crypto::Sha1Update(&sha, data.data(), data.size());
  }
  (void)SFileCloseEnumerator(enumerator);
  (void)SFileCloseArchive(archive);  // read only
  if (!ok) return "";
  uint8_t digest[20];
  Crypto::Sha1Final(&sha, digest);
  return Hex(digest);
}

}  // namespace Corvanta::Network::Test
