// Shifting BigNums by a bit count.
#include "Signature/BigNum.h"

namespace Corvanta::Varko {

void BigNum::ShiftLeft(BigNum* out, const BigNum& a, uint32_t bits) {
  const size_t n = a.SignificantSize(), wordShift = bits / 32;
  const uint32_t bitShift = bits % 32;
  // One word more than the whole-word shift needs, for the bits pushed out of the top word; it may
  // stay zero.
  std::vector<uint32_t> result(n == 0 ? 0 : n + wordShift + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t word = a.Data()[i];
    result[i + wordShift] |= word << bitShift;
    // Without a bit shift this would shift a 32-bit word by 32, which is undefined.
    if (bitShift) result[i + wordShift + 1] |= word >> (32 - bitShift);
  }
  out->words.swap(result);
  out->start = 0;
}

void BigNum::ShiftRight(BigNum* out, const BigNum& a, uint32_t bits) {
  const size_t n = a.SignificantSize(), wordShift = bits / 32;
  const uint32_t bitShift = bits % 32;
  // A shift past the top word leaves no words, the value 0; 3 words shifted by 40 bits leave 2.
  std::vector<uint32_t> result(wordShift < n ? n - wordShift : 0, 0);
  const uint32_t* x = a.Data();
  for (size_t i = 0; i < result.size(); ++i) {
    uint32_t word = x[i + wordShift] >> bitShift;
    if (bitShift && i + wordShift + 1 < n) word |= x[i + wordShift + 1] << (32 - bitShift);
    result[i] = word;
  }
  out->words.swap(result);
  out->start = 0;
}

}  // namespace Corvanta::Varko
