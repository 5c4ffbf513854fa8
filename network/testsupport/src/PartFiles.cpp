// The chunked part-file layout, written by the tests' own code, and reproducible test bodies.
#include <fstream>

#include "Corvanta/Crypto.h"
#include "Corvanta/Network/Test/TestServer.h"

namespace Corvanta::Network::Test {

// Splits a body into numbered parts, each a run of blocks with the MD5 of the block as 32 hex
// digits before it; WritePartFiles stores them as name.0, name.1 and so on. partSize counts data
// bytes without the digests: 10 bytes with blockSize 4 and partSize 8 give parts of 72 bytes
// (32+4+32+4) and 34 (32+2). Empty data or a size of zero or less gives no parts.
std::vector<std::string> MakePartFiles(const std::string& data, int32_t blockSize, int32_t partSize) {
  std::vector<std::string> parts;
  if (blockSize <= 0 || partSize <= 0) return parts;
  for (size_t start = 0; start < data.size(); start += size_t(partSize)) {
    size_t end = std::min(data.size(), start + size_t(partSize));
    std::string part;
    part.reserve(end - start + 32 * ((end - start) / size_t(blockSize) + 1));
    for (size_t block = start; block < end; block += size_t(blockSize)) {
      size_t n = std::min(end - block, size_t(blockSize));
      uint8_t digest[16];
      char hex[33];
      Crypto::Md5Digest(digest, data.data() + block, n);
      Crypto::DigestToHex(digest, 16, hex);
      part.append(hex, 32);
      part.append(data, block, n);
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

bool WritePartFiles(const std::string& folder, const std::string& name, const std::string& data,
                    int32_t blockSize, int32_t partSize) {
  std::vector<std::string> parts = MakePartFiles(data, blockSize, partSize);
  for (size_t n = 0; n < parts.size(); ++n) {
    std::ofstream out(folder + "/" + name + "." + std::to_string(n), std::ios::binary | std::ios::trunc);
    out.write(parts[n].data(), std::streamsize(parts[n].size()));
    // Closed before the check, so that a failed flush of the last bytes counts too.
    out.close();
    if (!out) return false;
  }
  return true;
}

std::string GenerateBody(size_t size, uint64_t seed) {
  std::string body(size, '\0');
  // The + 1 gives seed 0 a non-zero state; xorshift never leaves zero.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Low byte first by shifts, so the body is the same on any byte order.
    for (int b = 0; b < 8; ++b) body[i + b] = char(x >> (8 * b));
  }
  for (; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    body[i] = char(x);
  }
  return body;
}

}  // namespace Corvanta::Network::Test
