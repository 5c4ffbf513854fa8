// SHA-1 with the x86 SHA instructions. Each sha1rnds4 performs four rounds; sha1msg1/sha1msg2 and one
// XOR extend the schedule four words at a time, and sha1nexte derives the next E from the A of four
// rounds earlier. The function is compiled for those instructions only; callers check
// Sha1HardwareAvailable first.
#include "Crypto/Sha1Blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

#include <utility>

namespace Corvanta::Crypto {
namespace {

#define CORVANTA_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// One group of four rounds, number G of 20. m[G % 4] holds schedule group G once the group begins;
// the other slots carry groups G-1..G-3 and the partial sums of groups not yet complete.
template <int G>
CORVANTA_SHA_TARGET __attribute__((always_inline)) inline void Group(__m128i& abcd, __m128i& e, __m128i& previous,
                                                                     __m128i (&m)[4], const uint8_t* p,
                                                                     __m128i order) {
  if constexpr (G < 4) {
    m[G] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * G)), order);
  } else {
    m[G % 4] = _mm_sha1msg2_epu32(m[G % 4], m[(G + 3) % 4]);
  }
  const __m128i we = G == 0 ? _mm_add_epi32(e, m[0]) : _mm_sha1nexte_epu32(previous, m[G % 4]);
  previous = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, we, G / 5);
  // Start group G+3 from groups G-1 and G, and fold group G into group G+2.
  if constexpr (G >= 1 && G + 3 <= 19) m[(G + 3) % 4] = _mm_sha1msg1_epu32(m[(G + 3) % 4], m[G % 4]);
  if constexpr (G >= 2 && G + 2 <= 19) m[(G + 2) % 4] = _mm_xor_si128(m[(G + 2) % 4], m[G % 4]);
}

template <int... G>
CORVANTA_SHA_TARGET __attribute__((always_inline)) inline void Rounds(__m128i& abcd, __m128i& e, __m128i& previous,
                                                                      __m128i (&m)[4], const uint8_t* p, __m128i order,
                                                                      std::integer_sequence<int, G...>) {
  (Group<G>(abcd, e, previous, m, p, order), ...);
}

}  // namespace

bool Sha1HardwareAvailable() {
  static const bool available = [] {
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = ecx & (1u << 9), sse41 = ecx & (1u << 19);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = ebx & (1u << 29);
    return ssse3 && sse41 && sha;
  }();
  return available;
}

CORVANTA_SHA_TARGET void Sha1BlocksHardware(uint32_t state[5], const uint8_t* p, size_t count) {
  // Lane 3 holds A (and E): the words of the state in reverse order, each block byte-reversed.
  const __m128i order = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; count != 0; --count, p += 64) {
    const __m128i abcd0 = abcd, e0 = e;
    __m128i m[4];
    __m128i previous;
    Rounds(abcd, e, previous, m, p, order, std::make_integer_sequence<int, 20>{});
    e = _mm_sha1nexte_epu32(previous, e0);
    abcd = _mm_add_epi32(abcd, abcd0);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

#undef CORVANTA_SHA_TARGET

}  // namespace Corvanta::Crypto

#else

namespace Corvanta::Crypto {

bool Sha1HardwareAvailable() { return false; }
void Sha1BlocksHardware(uint32_t state[5], const uint8_t* p, size_t count) { Sha1BlocksPortable(state, p, count); }

}  // namespace Corvanta::Crypto

#endif
