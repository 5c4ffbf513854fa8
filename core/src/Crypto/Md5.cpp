// MD5 (RFC 1321). The compression is written out as its 64 steps so that the state stays in registers;
// message words are loaded straight from the caller's bytes (little-endian, any alignment).
#include <cstring>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Crypto/BlockFeed.h"

namespace Corvanta::Crypto {
namespace {

using ByteOrder::LoadLe32;
using ByteOrder::Rotl32;

// The round functions in forms with fewer operations than the RFC's, same values.
constexpr uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// z selects between x and y, so the two terms never share a set bit and the addition makes no
// carry: the result equals that of an OR.
constexpr uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) + (y & ~z); }  // disjoint bits
constexpr uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
constexpr uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Only a changes; the calls pass the four names rotated by one place instead of moving values
// between variables. The macro reads p from the enclosing function, and k is a word index 0-15
// into the current block.
#define STEP(f, a, b, c, d, k, t, s) \
  a = b + Rotl32(a + f(b, c, d) + LoadLe32(p + 4 * (k)) + (t), s)

// Chains the blocks through local copies of the state, which are written back only after the last
// block; with blocks 0 the state keeps its values and p is not read.
void Md5Blocks(uint32_t state[4], const uint8_t* p, size_t blocks) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks != 0; --blocks, p += 64) {
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
    STEP(F, a, b, c, d,  0, 0xd76aa478u,  7);
    STEP(F, d, a, b, c,  1, 0xe8c7b756u, 12);
    STEP(F, c, d, a, b,  2, 0x242070dbu, 17);
    STEP(F, b, c, d, a,  3, 0xc1bdceeeu, 22);
    STEP(F, a, b, c, d,  4, 0xf57c0fafu,  7);
    STEP(F, d, a, b, c,  5, 0x4787c62au, 12);
    STEP(F, c, d, a, b,  6, 0xa8304613u, 17);
    STEP(F, b, c, d, a,  7, 0xfd469501u, 22);
    STEP(F, a, b, c, d,  8, 0x698098d8u,  7);
    STEP(F, d, a, b, c,  9, 0x8b44f7afu, 12);
    STEP(F, c, d, a, b, 10, 0xffff5bb1u, 17);
    STEP(F, b, c, d, a, 11, 0x895cd7beu, 22);
    STEP(F, a, b, c, d, 12, 0x6b901122u,  7);
    STEP(F, d, a, b, c, 13, 0xfd987193u, 12);
    STEP(F, c, d, a, b, 14, 0xa679438eu, 17);
    STEP(F, b, c, d, a, 15, 0x49b40821u, 22);

    // Within this group, step i (0-15) takes message word (5i + 1) mod 16: 1, 6, 11, then 16 wraps
    // to 0.
    STEP(G, a, b, c, d,  1, 0xf61e2562u,  5);
    STEP(G, d, a, b, c,  6, 0xc040b340u,  9);
    STEP(G, c, d, a, b, 11, 0x265e5a51u, 14);
    STEP(G, b, c, d, a,  0, 0xe9b6c7aau, 20);
    STEP(G, a, b, c, d,  5, 0xd62f105du,  5);
    STEP(G, d, a, b, c, 10, 0x02441453u,  9);
    STEP(G, c, d, a, b, 15, 0xd8a1e681u, 14);
    STEP(G, b, c, d, a,  4, 0xe7d3fbc8u, 20);
    STEP(G, a, b, c, d,  9, 0x21e1cde6u,  5);
    STEP(G, d, a, b, c, 14, 0xc33707d6u,  9);
    STEP(G, c, d, a, b,  3, 0xf4d50d87u, 14);
    STEP(G, b, c, d, a,  8, 0x455a14edu, 20);
    STEP(G, a, b, c, d, 13, 0xa9e3e905u,  5);
    STEP(G, d, a, b, c,  2, 0xfcefa3f8u,  9);
    STEP(G, c, d, a, b,  7, 0x676f02d9u, 14);
    STEP(G, b, c, d, a, 12, 0x8d2a4c8au, 20);

    // Here the word is (3i + 5) mod 16: 5, 8, 11, 14, then 17 wraps to 1.
    STEP(H, a, b, c, d,  5, 0xfffa3942u,  4);
    STEP(H, d, a, b, c,  8, 0x8771f681u, 11);
    STEP(H, c, d, a, b, 11, 0x6d9d6122u, 16);
    STEP(H, b, c, d, a, 14, 0xfde5380cu, 23);
    STEP(H, a, b, c, d,  1, 0xa4beea44u,  4);
    STEP(H, d, a, b, c,  4, 0x4bdecfa9u, 11);
    STEP(H, c, d, a, b,  7, 0xf6bb4b60u, 16);
    STEP(H, b, c, d, a, 10, 0xbebfbc70u, 23);
    STEP(H, a, b, c, d, 13, 0x289b7ec6u,  4);
    STEP(H, d, a, b, c,  0, 0xeaa127fau, 11);
    STEP(H, c, d, a, b,  3, 0xd4ef3085u, 16);
    STEP(H, b, c, d, a,  6, 0x04881d05u, 23);
    STEP(H, a, b, c, d,  9, 0xd9d4d039u,  4);
    STEP(H, d, a, b, c, 12, 0xe6db99e5u, 11);
    STEP(H, c, d, a, b, 15, 0x1fa27cf8u, 16);
    STEP(H, b, c, d, a,  2, 0xc4ac5665u, 23);

    // Here the word is 7i mod 16: 0, 7, 14, then 21 wraps to 5.
    STEP(I, a, b, c, d,  0, 0xf4292244u,  6);
    STEP(I, d, a, b, c,  7, 0x432aff97u, 10);
    STEP(I, c, d, a, b, 14, 0xab9423a7u, 15);
    STEP(I, b, c, d, a,  5, 0xfc93a039u, 21);
    STEP(I, a, b, c, d, 12, 0x655b59c3u,  6);
    STEP(I, d, a, b, c,  3, 0x8f0ccc92u, 10);
    STEP(I, c, d, a, b, 10, 0xffeff47du, 15);
    STEP(I, b, c, d, a,  1, 0x85845dd1u, 21);
    STEP(I, a, b, c, d,  8, 0x6fa87e4fu,  6);
    STEP(I, d, a, b, c, 15, 0xfe2ce6e0u, 10);
    STEP(I, c, d, a, b,  6, 0xa3014314u, 15);
    STEP(I, b, c, d, a, 13, 0x4e0811a1u, 21);
    STEP(I, a, b, c, d,  4, 0xf7537e82u,  6);
    STEP(I, d, a, b, c, 11, 0xbd3af235u, 10);
    STEP(I, c, d, a, b,  2, 0x2ad7d2bbu, 15);
    STEP(I, b, c, d, a,  9, 0xeb86d391u, 21);

    // 64 steps are a multiple of four, so each name again holds its own word and can be added to
    // the value saved before the block.
    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef STEP

}  // namespace

// The buffer is left unset: a count of zero says that none of its bytes are in use.
void Md5Init(Md5Context* context) {
  context->count[0] = 0;
  context->count[1] = 0;
  context->state[0] = 0x67452301u;
  context->state[1] = 0xEFCDAB89u;
  context->state[2] = 0x98BADCFEu;
  context->state[3] = 0x10325476u;
}

// Bypasses the buffer and the count, so a block given here does not enter the length that Md5Final
// appends.
void Md5Transform(Md5Context* context, const uint8_t block[64]) { Md5Blocks(context->state, block, 1); }

void Md5Update(Md5Context* context, const void* bytes, size_t count) {
  // Returning here keeps a null pointer with count 0 away from the memcpy calls in FeedBlocks.
  if (count == 0) return;
  auto in = static_cast<const uint8_t*>(bytes);
  uint64_t bits = (uint64_t(context->count[1]) << 32) | context->count[0];
  // The bit count also gives the buffer's fill, so it must be read before the new bytes are added:
  // after 70 bytes it is 560, 560 >> 3 = 70, and 70 & 63 = 6 bytes are waiting.
  const size_t used = (bits >> 3) & 63;
  bits += uint64_t(count) << 3;  // modulo 2^64, as the standard counts
  context->count[0] = static_cast<uint32_t>(bits);
  context->count[1] = static_cast<uint32_t>(bits >> 32);

  Internal::FeedBlocks(context->buffer, used, in, count,
                       [context](const uint8_t* p, size_t n) { Md5Blocks(context->state, p, n); });
}

// Uses up the context: its state ends up zeroed, so Md5Init must run before the next message.
void Md5Final(Md5Context* context, uint8_t digest[16]) {
  const uint64_t bits = (uint64_t(context->count[1]) << 32) | context->count[0];
  // At most 63, so the 0x80 byte always fits. With 56 waiting bytes it makes 57, which leaves no
  // room for the 8 length bytes, and PadFinal compresses an extra block.
  const size_t used = (bits >> 3) & 63;
  Internal::PadFinal(
      context->buffer, used, [context](const uint8_t* p, size_t n) { Md5Blocks(context->state, p, n); },
      [bits](uint8_t* at) { ByteOrder::StoreLe64(at, bits); });
  // Each word goes out least significant byte first: 0x67452301 would give 01 23 45 67.
  for (int i = 0; i < 4; ++i) ByteOrder::StoreLe32(digest + 4 * i, context->state[i]);
  std::memset(context, 0, sizeof *context);  // leave nothing of the message behind
}

void Md5Digest(uint8_t digest[16], const void* bytes, size_t count) {
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, bytes, count);
  Md5Final(&context, digest);
}

}  // namespace Corvanta::Crypto
