// Archives for the streaming tests and benchmarks: a VRK archive of version 3 with raw-chunk MD5s,
// written through the archive library's own calls, with members of reproducible bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Corvanta::Network::Test {

struct ArchiveMember {
  std::string name;   // archive name, '\' separators
  std::string data;
  bool compressed = false;
};

// About `total` bytes in members of 64 KiB to 2 MiB: random ones stored, text-like ones compressed.
std::vector<ArchiveMember> MakeMembers(uint64_t total, uint64_t seed);
// Writes the archive (raw chunks of rawChunkSize, 16 KiB by default); false with *error on failure.
bool WriteTestArchive(const std::string& path, const std::vector<ArchiveMember>& members, std::string* error,
                      uint32_t rawChunkSize = 16384);

// The SHA-1 (40 hex digits) of every file of the archive at the path, names and contents, in the
// order its enumerator gives them; "" when the archive or a file cannot be read.
std::string HashArchive(const std::string& path);
// The SHA-1 of bytes, as 40 hex digits.
std::string Sha1Hex(const void* bytes, size_t count);

}  // namespace Corvanta::Network::Test
