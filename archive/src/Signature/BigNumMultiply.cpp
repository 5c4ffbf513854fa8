// Schoolbook multiplication of BigNums, squaring and multiplying by a 64-bit value.
#include "Signature/BigNum.h"

namespace Corvanta::Varko {
namespace {

// Where a product goes: straight into the output, or into a scratch number when the output is
// also an input and must be read to the end.
BigNum& Target(BigNum* out, const BigNum& a, const BigNum& b, BigNumScratch& scratch) {
  return (out == &a || out == &b) ? scratch.Take() : *out;
}

void Store(BigNum* out, BigNum& result) {
  if (&result != out) out->words.swap(result.words);
  out->start = 0;
}

}  // namespace

void BigNum::Multiply(BigNum* out, const BigNum& a, const BigNum& b, BigNumStack& stack) {
  BigNumScratch scratch(stack);
  const size_t na = a.SignificantSize(), nb = b.SignificantSize();
  const uint32_t *x = a.Data(), *y = b.Data();
  BigNum& result = Target(out, a, b, scratch);
  result.start = 0;
  result.words.assign(na + nb, 0);
  uint32_t* r = result.words.data();
  for (size_t i = 0; i < na; ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < nb; ++j) {
      // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: no overflow.
      const uint64_t t = uint64_t(x[i]) * y[j] + r[i + j] + carry;
      r[i + j] = uint32_t(t);
      carry = t >> 32;
    }
    r[i + nb] = uint32_t(carry);
  }
  Store(out, result);
}

void BigNum::Square(BigNum* out, const BigNum& a, BigNumStack& stack) {
  BigNumScratch scratch(stack);
  const size_t n = a.SignificantSize();
  const uint32_t* x = a.Data();
  BigNum& result = Target(out, a, a, scratch);
  result.start = 0;
  result.words.assign(2 * n, 0);
  uint32_t* r = result.words.data();
  // Each cross product x[i] x[j] (i < j) once ...
  for (size_t i = 0; i < n; ++i) {
    uint64_t carry = 0;
    for (size_t j = i + 1; j < n; ++j) {
      const uint64_t t = uint64_t(x[i]) * x[j] + r[i + j] + carry;
      r[i + j] = uint32_t(t);
      carry = t >> 32;
    }
    r[i + n] = uint32_t(carry);
  }
  // ... doubled (the sum of cross products is below a^2 / 2, so nothing leaves the top) ...
  uint32_t high = 0;
  for (size_t k = 0; k < 2 * n; ++k) {
    const uint32_t word = r[k];
    r[k] = word << 1 | high;
    high = word >> 31;
  }
  // ... plus the squares on the diagonal.
  uint64_t carry = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t square = uint64_t(x[i]) * x[i];
    uint64_t t = uint64_t(r[2 * i]) + uint32_t(square) + carry;
    r[2 * i] = uint32_t(t);
    t = uint64_t(r[2 * i + 1]) + (square >> 32) + (t >> 32);
    r[2 * i + 1] = uint32_t(t);
    carry = t >> 32;
  }
  Store(out, result);
}

void BigNum::MultiplyWord64(BigNum* out, const BigNum& a, uint64_t factor) {
  const size_t n = a.SignificantSize();
  std::vector<uint32_t> result(n + 2, 0);
  uint64_t carry = 0;
  for (size_t i = 0; i < n; ++i) {
    // Below 2^96, so the carry stays below 2^64.
    const unsigned __int128 t = (unsigned __int128)a.Data()[i] * factor + carry;
    result[i] = uint32_t(t);
    carry = uint64_t(t >> 32);
  }
  result[n] = uint32_t(carry);
  result[n + 1] = uint32_t(carry >> 32);
  out->words.swap(result);
  out->start = 0;
}

}  // namespace Corvanta::Varko
