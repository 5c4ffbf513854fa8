// The demo's packed-file form, built on the archive library's compression front end.
#include <cstring>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/SComp.h"
#include "PackJobs.h"

namespace Demo {
namespace {
constexpr uint32_t kBlockSize = 64 * 1024;
// Little-endian fields after the magic: block size at 4, original size at 8, block count at 16.
// Blocks follow, each behind a 4-byte stored length, then the 16-byte MD5 of the original data.
constexpr size_t kHeaderSize = 20;
constexpr const char kMagic[4] = {'C', 'V', 'P', 'K'};
}  // namespace

bool PackBytes(const uint8_t* data, size_t size, Corvanta::Util::ByteBuffer* out) {
  // Rounds up: 150000 bytes make 3 blocks, the last holding 18928. Empty input makes none, leaving
  // just header and MD5, 36 bytes.
  uint64_t blocks = (size + kBlockSize - 1) / kBlockSize;
  if (blocks > UINT32_MAX) return false;
  // Worst case: every block stored unchanged.
  if (!out->Resize(kHeaderSize + size + blocks * 4 + 16)) return false;
  uint8_t* p = out->bytes;
  std::memcpy(p, kMagic, 4);
  Corvanta::ByteOrder::StoreLe32(p + 4, kBlockSize);
  Corvanta::ByteOrder::StoreLe64(p + 8, size);
  Corvanta::ByteOrder::StoreLe32(p + 16, uint32_t(blocks));
  size_t used = kHeaderSize;
  const System_SComp::Step steps[] = {{System_SComp::kMaskZlib, 0}};
  for (uint64_t b = 0; b < blocks; ++b) {
    size_t offset = size_t(b) * kBlockSize;
    size_t length = size - offset < kBlockSize ? size - offset : kBlockSize;
    size_t stored = length;
    uint8_t checksumWanted = 0;
    // Compresses past a 4-byte gap, since the length that goes there is known only afterwards.
    if (!System_SComp::Compress(p + used + 4, &stored, &checksumWanted, data + offset, length, 1, steps)) return false;
    Corvanta::ByteOrder::StoreLe32(p + used, uint32_t(stored));
    used += 4 + stored;
  }
  Corvanta::Crypto::Md5Digest(p + used, data, size);
  used += 16;
  // Cuts the worst-case buffer down to the bytes used.
  return out->Resize(used);
}

bool UnpackBytes(const uint8_t* data, size_t size, Corvanta::Util::ByteBuffer* out, std::string* error) {
  // The comma form sets the message and returns false.
  if (size < kHeaderSize + 16 || std::memcmp(data, kMagic, 4) != 0) return *error = "not a packed file", false;
  uint32_t blockSize = Corvanta::ByteOrder::LoadLe32(data + 4);
  uint64_t original = Corvanta::ByteOrder::LoadLe64(data + 8);
  uint32_t blocks = Corvanta::ByteOrder::LoadLe32(data + 16);
  // The zero test comes first because it guards the division; the size is capped at 2^40 before it
  // reaches the allocation.
  if (blockSize == 0 || (original + blockSize - 1) / blockSize != blocks || original > (uint64_t(1) << 40))
    return *error = "damaged header", false;
  if (!out->Resize(size_t(original))) return *error = "out of memory", false;
  size_t at = kHeaderSize;
  for (uint32_t b = 0; b < blocks; ++b) {
    // At least 16 bytes remain after `at` on every pass, so these unsigned subtractions cannot
    // wrap.
    if (size - at < 4 + 16) return *error = "truncated block table", false;
    uint32_t stored = Corvanta::ByteOrder::LoadLe32(data + at);
    at += 4;
    if (stored > size - at - 16) return *error = "block runs past the end", false;
    size_t offset = size_t(b) * blockSize;
    // Only the last block may be shorter than blockSize.
    size_t expected = original - offset < blockSize ? size_t(original - offset) : blockSize;
    size_t produced = expected;
    if (!System_SComp::Decompress(out->bytes + offset, &produced, data + at, stored) || produced != expected)
      return *error = "block " + std::to_string(b) + " does not expand to its size", false;
    at += stored;
  }
  // Exactly the MD5 must be left after the last block.
  if (size - at != 16) return *error = "trailing bytes", false;
  uint8_t md5[16];
  Corvanta::Crypto::Md5Digest(md5, out->bytes, out->size);
  if (std::memcmp(md5, data + at, 16) != 0) return *error = "MD5 mismatch", false;
  return true;
}

}  // namespace Demo
