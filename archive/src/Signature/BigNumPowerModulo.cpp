// Modular multiplication and exponentiation of BigNums, and the RSA public-key operation.
#include "Signature/BigNum.h"

namespace Corvanta::Varko {

bool BigNum::MultiplyModulo(BigNum* out, const BigNum& a, const BigNum& b, const BigNum& m, BigNumStack& stack) {
  BigNumScratch scratch(stack);
  BigNum& product = scratch.Take();
  Multiply(&product, a, b, stack);
  return Divide(nullptr, out, product, m, stack);
}

bool BigNum::PowerModulo(BigNum* out, const BigNum& a, const BigNum& e, const BigNum& m, BigNumStack& stack) {
  if (m.IsZero()) return false;
  BigNumScratch scratch(stack);
  // a, a^2 and a^3, each reduced: the factors of the bit pairs 1, 2 and 3.
  BigNum* table[3] = {&scratch.Take(), &scratch.Take(), &scratch.Take()};
  BigNum& r = scratch.Take();
  BigNum& product = scratch.Take();
  if (!Divide(nullptr, table[0], a, m, stack)) return false;
  Square(&product, *table[0], stack);
  if (!Divide(nullptr, table[1], product, m, stack)) return false;
  Multiply(&product, *table[1], *table[0], stack);
  if (!Divide(nullptr, table[2], product, m, stack)) return false;

  // 1 mod m, which is 0 for m = 1.
  r.SetValue(m.SignificantSize() == 1 && m.Data()[0] == 1 ? 0 : 1);
  const size_t words = e.SignificantSize();
  for (size_t w = words; w-- > 0;) {
    const uint32_t word = e.Data()[w];
    int pair = 15;
    if (w == words - 1)
      while ((word >> (2 * pair) & 3) == 0) --pair;  // the top word is not zero: this ends
    for (; pair >= 0; --pair) {
      for (int i = 0; i < 2; ++i) {
        Square(&product, r, stack);
        if (!Divide(nullptr, &r, product, m, stack)) return false;
      }
      if (const uint32_t bits = word >> (2 * pair) & 3) {
        Multiply(&product, r, *table[bits - 1], stack);
        if (!Divide(nullptr, &r, product, m, stack)) return false;
      }
    }
  }
  r.Trim();
  out->words.swap(r.words);
  out->start = 0;
  return true;
}

bool BigNum::RsaPublic(const RsaKey& key, uint8_t* bytes, size_t length) {
  BigNumStack stack;
  BigNum value;
  FromBytes(&value, bytes, length);
  if (!PowerModulo(&value, value, key.e, key.n, stack)) return false;
  ToBytes(value, bytes, length);
  return true;
}

}  // namespace Corvanta::Varko
