// SHA-1 (FIPS 180-1), portable form: the 80 rounds written out with a 16-word rolling schedule, so the
// working variables stay in registers and only the schedule touches memory.
#include "Corvanta/ByteOrder.h"
#include "Crypto/Sha1Blocks.h"

namespace Corvanta::Crypto {
namespace {

using ByteOrder::LoadBe32;
using ByteOrder::Rotl32;

// Each bit of b selects the bit of c or d: where b is 1, d ^ (c ^ d) gives c; where b is 0, d
// remains.
constexpr uint32_t Ch(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
constexpr uint32_t Parity(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
// Where b and c agree, the first term gives their bit; where they differ, d decides. The terms are
// never both 1 in one bit position, so the addition makes no carry.
constexpr uint32_t Maj(uint32_t b, uint32_t c, uint32_t d) { return (b & c) + (d & (b ^ c)); }  // disjoint bits

// One constant for each run of 20 rounds.
constexpr uint32_t K1 = 0x5A827999u, K2 = 0x6ED9EBA1u, K3 = 0x8F1BBCDCu, K4 = 0xCA62C1D6u;

}  // namespace

// LOAD: the first 16 words come from the block; NEXT: the schedule, kept as a ring of 16 words.
#define LOAD(t) (w[t] = LoadBe32(p + 4 * (t)))
// Word t - 16 shares the slot of word t and is overwritten by it, so t must rise by one from call
// to call. For t = 16 the sources are w[13], w[8], w[2] and w[0], and the result replaces w[0].
#define NEXT(t) (w[(t) & 15] = Rotl32(w[((t) - 3) & 15] ^ w[((t) - 8) & 15] ^ w[((t) - 14) & 15] ^ w[(t) & 15], 1))
// Only e and b change: e receives the value that the next round uses as a, and b is rotated in
// place after f has read it. The calls shift the names by one place instead of moving values. wt
// must appear just once in the expansion, because LOAD and NEXT store into w.
#define ROUND(f, k, a, b, c, d, e, wt) \
  do {                                 \
    e += Rotl32(a, 5) + f(b, c, d) + (k) + (wt); \
    b = Rotl32(b, 30);                 \
  } while (0)

// The locals carry the state from block to block and are stored after the last one; count 0 leaves
// the state unchanged and reads nothing from p.
void Sha1BlocksPortable(uint32_t state[5], const uint8_t* p, size_t count) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  uint32_t w[16];
  for (; count != 0; --count, p += 64) {
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
    ROUND(Ch, K1, a, b, c, d, e, LOAD(0));
    ROUND(Ch, K1, e, a, b, c, d, LOAD(1));
    ROUND(Ch, K1, d, e, a, b, c, LOAD(2));
    ROUND(Ch, K1, c, d, e, a, b, LOAD(3));
    ROUND(Ch, K1, b, c, d, e, a, LOAD(4));
    ROUND(Ch, K1, a, b, c, d, e, LOAD(5));
    ROUND(Ch, K1, e, a, b, c, d, LOAD(6));
    ROUND(Ch, K1, d, e, a, b, c, LOAD(7));
    ROUND(Ch, K1, c, d, e, a, b, LOAD(8));
    ROUND(Ch, K1, b, c, d, e, a, LOAD(9));
    ROUND(Ch, K1, a, b, c, d, e, LOAD(10));
    ROUND(Ch, K1, e, a, b, c, d, LOAD(11));
    ROUND(Ch, K1, d, e, a, b, c, LOAD(12));
    ROUND(Ch, K1, c, d, e, a, b, LOAD(13));
    ROUND(Ch, K1, b, c, d, e, a, LOAD(14));
    ROUND(Ch, K1, a, b, c, d, e, LOAD(15));
    // The ring is full from here on, so words are derived from the previous sixteen; function and
    // constant stay the same through round 19.
    ROUND(Ch, K1, e, a, b, c, d, NEXT(16));
    ROUND(Ch, K1, d, e, a, b, c, NEXT(17));
    ROUND(Ch, K1, c, d, e, a, b, NEXT(18));
    ROUND(Ch, K1, b, c, d, e, a, NEXT(19));

    // The name rotation has period five and 20 is a multiple of it, so each run of 20 rounds
    // starts with the names in their first order.
    ROUND(Parity, K2, a, b, c, d, e, NEXT(20));
    ROUND(Parity, K2, e, a, b, c, d, NEXT(21));
    ROUND(Parity, K2, d, e, a, b, c, NEXT(22));
    ROUND(Parity, K2, c, d, e, a, b, NEXT(23));
    ROUND(Parity, K2, b, c, d, e, a, NEXT(24));
    ROUND(Parity, K2, a, b, c, d, e, NEXT(25));
    ROUND(Parity, K2, e, a, b, c, d, NEXT(26));
    ROUND(Parity, K2, d, e, a, b, c, NEXT(27));
    ROUND(Parity, K2, c, d, e, a, b, NEXT(28));
    ROUND(Parity, K2, b, c, d, e, a, NEXT(29));
    ROUND(Parity, K2, a, b, c, d, e, NEXT(30));
    ROUND(Parity, K2, e, a, b, c, d, NEXT(31));
    ROUND(Parity, K2, d, e, a, b, c, NEXT(32));
    ROUND(Parity, K2, c, d, e, a, b, NEXT(33));
    ROUND(Parity, K2, b, c, d, e, a, NEXT(34));
    ROUND(Parity, K2, a, b, c, d, e, NEXT(35));
    ROUND(Parity, K2, e, a, b, c, d, NEXT(36));
    ROUND(Parity, K2, d, e, a, b, c, NEXT(37));
    ROUND(Parity, K2, c, d, e, a, b, NEXT(38));
    ROUND(Parity, K2, b, c, d, e, a, NEXT(39));

    ROUND(Maj, K3, a, b, c, d, e, NEXT(40));
    ROUND(Maj, K3, e, a, b, c, d, NEXT(41));
    ROUND(Maj, K3, d, e, a, b, c, NEXT(42));
    ROUND(Maj, K3, c, d, e, a, b, NEXT(43));
    ROUND(Maj, K3, b, c, d, e, a, NEXT(44));
    ROUND(Maj, K3, a, b, c, d, e, NEXT(45));
    ROUND(Maj, K3, e, a, b, c, d, NEXT(46));
    ROUND(Maj, K3, d, e, a, b, c, NEXT(47));
    ROUND(Maj, K3, c, d, e, a, b, NEXT(48));
    ROUND(Maj, K3, b, c, d, e, a, NEXT(49));
    ROUND(Maj, K3, a, b, c, d, e, NEXT(50));
    ROUND(Maj, K3, e, a, b, c, d, NEXT(51));
    ROUND(Maj, K3, d, e, a, b, c, NEXT(52));
    ROUND(Maj, K3, c, d, e, a, b, NEXT(53));
    ROUND(Maj, K3, b, c, d, e, a, NEXT(54));
    ROUND(Maj, K3, a, b, c, d, e, NEXT(55));
    ROUND(Maj, K3, e, a, b, c, d, NEXT(56));
    ROUND(Maj, K3, d, e, a, b, c, NEXT(57));
    ROUND(Maj, K3, c, d, e, a, b, NEXT(58));
    ROUND(Maj, K3, b, c, d, e, a, NEXT(59));

    // Same function as rounds 20-39; only the constant differs.
    ROUND(Parity, K4, a, b, c, d, e, NEXT(60));
    ROUND(Parity, K4, e, a, b, c, d, NEXT(61));
    ROUND(Parity, K4, d, e, a, b, c, NEXT(62));
    ROUND(Parity, K4, c, d, e, a, b, NEXT(63));
    ROUND(Parity, K4, b, c, d, e, a, NEXT(64));
    ROUND(Parity, K4, a, b, c, d, e, NEXT(65));
    ROUND(Parity, K4, e, a, b, c, d, NEXT(66));
    ROUND(Parity, K4, d, e, a, b, c, NEXT(67));
    ROUND(Parity, K4, c, d, e, a, b, NEXT(68));
    ROUND(Parity, K4, b, c, d, e, a, NEXT(69));
    ROUND(Parity, K4, a, b, c, d, e, NEXT(70));
    ROUND(Parity, K4, e, a, b, c, d, NEXT(71));
    ROUND(Parity, K4, d, e, a, b, c, NEXT(72));
    ROUND(Parity, K4, c, d, e, a, b, NEXT(73));
    ROUND(Parity, K4, b, c, d, e, a, NEXT(74));
    ROUND(Parity, K4, a, b, c, d, e, NEXT(75));
    ROUND(Parity, K4, e, a, b, c, d, NEXT(76));
    ROUND(Parity, K4, d, e, a, b, c, NEXT(77));
    ROUND(Parity, K4, c, d, e, a, b, NEXT(78));
    ROUND(Parity, K4, b, c, d, e, a, NEXT(79));

    // After 80 rounds the names are back in place, so each variable is added to the value its own
    // word had before the block.
    a += a0;
    b += b0;
    c += c0;
    d += d0;
    e += e0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
  state[4] = e;
}

#undef LOAD
#undef NEXT
#undef ROUND

}  // namespace Corvanta::Crypto
