// Bob Jenkins' lookup3 hashlittle2. The archive format stores these values, so the result is defined
// for little-endian words whatever the host or the alignment. Words are read with memcpy and the tail
// byte by byte, so a single code path serves every alignment and nothing past the last byte is read.
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Hash.h"

namespace Corvanta::Hash {
namespace {

using ByteOrder::LoadLe32;
using ByteOrder::Rotl32;

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= c; a ^= Rotl32(c, 4);  c += b;
  b -= a; b ^= Rotl32(a, 6);  a += c;
  c -= b; c ^= Rotl32(b, 8);  b += a;
  a -= c; a ^= Rotl32(c, 16); c += b;
  b -= a; b ^= Rotl32(a, 19); a += c;
  c -= b; c ^= Rotl32(b, 4);  b += a;
}

inline void Final(uint32_t& a, uint32_t& b, uint32_t& c) {
  c ^= b; c -= Rotl32(b, 14);
  a ^= c; a -= Rotl32(c, 11);
  b ^= a; b -= Rotl32(a, 25);
  c ^= b; c -= Rotl32(b, 16);
  a ^= c; a -= Rotl32(c, 4);
  b ^= a; b -= Rotl32(a, 14);
  c ^= b; c -= Rotl32(b, 24);
}

}  // namespace

void Jenkins(const void* bytes, size_t length, uint32_t* pc, uint32_t* pb) {
  // The length enters the seed truncated to 32 bits, as in the published code.
  uint32_t a = 0xDEADBEEFu + static_cast<uint32_t>(length) + *pc;
  uint32_t b = a;
  uint32_t c = a + *pb;
  auto k = static_cast<const unsigned char*>(bytes);

  while (length > 12) {
    a += LoadLe32(k);
    b += LoadLe32(k + 4);
    c += LoadLe32(k + 8);
    Mix(a, b, c);
    length -= 12;
    k += 12;
  }

  // The last 1 to 12 bytes, zero-padded: byte i of a word adds at bit 8 * (i % 4).
  switch (length) {
    case 12: c += uint32_t(k[11]) << 24; [[fallthrough]];
    case 11: c += uint32_t(k[10]) << 16; [[fallthrough]];
    case 10: c += uint32_t(k[9]) << 8;   [[fallthrough]];
    case 9:  c += k[8];                  [[fallthrough]];
    case 8:  b += uint32_t(k[7]) << 24;  [[fallthrough]];
    case 7:  b += uint32_t(k[6]) << 16;  [[fallthrough]];
    case 6:  b += uint32_t(k[5]) << 8;   [[fallthrough]];
    case 5:  b += k[4];                  [[fallthrough]];
    case 4:  a += uint32_t(k[3]) << 24;  [[fallthrough]];
    case 3:  a += uint32_t(k[2]) << 16;  [[fallthrough]];
    case 2:  a += uint32_t(k[1]) << 8;   [[fallthrough]];
    case 1:  a += k[0]; break;
    case 0:  // Nothing to add: the seeds are the result.
      *pc = c;
      *pb = b;
      return;
  }
  Final(a, b, c);
  *pc = c;
  *pb = b;
}

}  // namespace Corvanta::Hash
