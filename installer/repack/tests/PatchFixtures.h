// Patch files for the tests: chunked patches of any transform type, and difference patches made
// with the archive's patch writer.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Archive/Tools/PatchWriter.h"
#include "Corvanta/Crypto.h"

namespace Corvanta::Installer::RepackTest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
inline void PutText(Bytes& out, const char* text) {
  for (; *text; ++text) out.push_back(uint8_t(*text));
}

// "PTCH" header, "MD5_" chunk and an "XFRM" chunk of the four-character type carrying `data`.
inline Bytes ChunkedPatch(const char* type, const Bytes& data, const Bytes& source, const Bytes& target,
                          uint32_t targetSize) {
  Bytes out;
  PutText(out, "PTCH");
  Put32(out, 0);
  Put32(out, uint32_t(source.size()));
  Put32(out, targetSize);
  PutText(out, "MD5_");
  Put32(out, 40);
  uint8_t digest[16];
  Crypto::Md5Digest(digest, source.data(), source.size());
  out.insert(out.end(), digest, digest + 16);
  Crypto::Md5Digest(digest, target.data(), target.size());
  out.insert(out.end(), digest, digest + 16);
  PutText(out, "XFRM");
  Put32(out, uint32_t(12 + data.size()));
  PutText(out, type);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A "COPY" patch whose data are the target.
inline Bytes CopyPatch(const Bytes& target) { return ChunkedPatch("COPY", target, {}, target, uint32_t(target.size())); }

// A "BSDP" patch turning source into target.
inline Bytes DifferencePatch(const Bytes& source, const Bytes& target) {
  Bytes out;
  std::string error;
  if (!Corvanta::ArchiveTools::WriteBsdpPatch(source.data(), source.size(), target.data(), target.size(), &out, &error)) return {};
  return out;
}

// The difference of a "BSDP" patch packed into "BSD0" runs (literal runs only).
inline Bytes PackedDifferencePatch(const Bytes& source, const Bytes& target) {
  Bytes bsdp = DifferencePatch(source, target);
  // The "BSDP" data follow the 16-byte header, the 40-byte MD5 chunk and the 12-byte XFRM header.
  Bytes difference(bsdp.begin() + 68, bsdp.end());
  Bytes packed;
  Put32(packed, uint32_t(difference.size()));
  for (size_t at = 0; at < difference.size(); at += 128) {
    size_t run = std::min<size_t>(128, difference.size() - at);
    packed.push_back(uint8_t(0x80 | (run - 1)));
    packed.insert(packed.end(), difference.begin() + at, difference.begin() + at + run);
  }
  return ChunkedPatch("BSD0", packed, source, target, uint32_t(target.size()));
}

inline Bytes Text(size_t size, uint8_t seed) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = uint8_t('a' + (i * 7 + seed) % 26);
  return out;
}

inline Bytes Md5(const Bytes& data) {
  Bytes digest(16);
  Crypto::Md5Digest(digest.data(), data.data(), data.size());
  return digest;
}

}  // namespace Corvanta::Installer::RepackTest
