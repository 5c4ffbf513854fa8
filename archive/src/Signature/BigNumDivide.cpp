// Division of BigNums with quotient and remainder.
#include <algorithm>

#include "Signature/BigNum.h"

namespace Corvanta::Varko {
namespace {

void Store(BigNum* out, BigNum& result) {
  if (!out) return;
  out->words.swap(result.words);
  out->start = 0;
  out->Trim();
}

// x[0..n] -= y[0..n) * factor, where the result is known not to fall below zero.
void SubtractMultiple(uint32_t* x, const uint32_t* y, size_t n, uint32_t factor) {
  uint64_t carry = 0;
  uint32_t borrow = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t product = uint64_t(y[i]) * factor + carry;
    carry = product >> 32;
    const uint64_t difference = uint64_t(x[i]) - uint32_t(product) - borrow;
    x[i] = uint32_t(difference);
    borrow = uint32_t(difference >> 32) ? 1 : 0;
  }
  x[n] = uint32_t(uint64_t(x[n]) - carry - borrow);
}

// x[0..n] -= y[0..n).
void SubtractInPlace(uint32_t* x, const uint32_t* y, size_t n) {
  uint32_t borrow = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t difference = uint64_t(x[i]) - y[i] - borrow;
    x[i] = uint32_t(difference);
    borrow = uint32_t(difference >> 32) ? 1 : 0;
  }
  x[n] -= borrow;
}

}  // namespace

bool BigNum::DivideWord64(BigNum* quotient, uint64_t* remainder, const BigNum& a, uint64_t divisor) {
  if (divisor == 0) return false;
  const size_t n = a.SignificantSize();
  BigNum result;
  result.words.assign(n, 0);
  uint64_t rest = 0;
  for (size_t i = n; i-- > 0;) {
    // rest < divisor, so each quotient word fits in 32 bits.
    const unsigned __int128 current = (unsigned __int128)rest << 32 | a.Data()[i];
    result.words[i] = uint32_t(current / divisor);
    rest = uint64_t(current % divisor);
  }
  if (remainder) *remainder = rest;
  Store(quotient, result);
  return true;
}

bool BigNum::Divide(BigNum* quotient, BigNum* remainder, const BigNum& a, const BigNum& m, BigNumStack& stack) {
  const size_t na = a.SignificantSize(), nm = m.SignificantSize();
  if (nm == 0) return false;
  BigNumScratch scratch(stack);
  BigNum& q = scratch.Take();
  BigNum& r = scratch.Take();
  if (nm > na) {
    r.words.assign(a.Data(), a.Data() + na);
  } else if (nm == 1) {
    // Short division: 64 by 32 bits a word, from the top.
    const uint32_t divisor = m.Data()[0];
    q.words.assign(na, 0);
    uint64_t rest = 0;
    for (size_t i = na; i-- > 0;) {
      const uint64_t current = rest << 32 | a.Data()[i];
      q.words[i] = uint32_t(current / divisor);
      rest = current % divisor;
    }
    r.words.assign(1, uint32_t(rest));
  } else {
    // Normalised: m's top word gets its top bit set, a is shifted alike (one word longer).
    const uint32_t shift = uint32_t(__builtin_clz(m.Data()[nm - 1]));
    BigNum& divisor = scratch.Take();
    ShiftLeft(&divisor, m, shift);
    divisor.words.resize(nm);  // the shift left no bit in the extra word
    BigNum& rest = scratch.Take();
    ShiftLeft(&rest, a, shift);
    rest.words.resize(na + 1);
    const uint32_t* d = divisor.Data();
    const uint32_t top = d[nm - 1];
    q.words.assign(na - nm + 1, 0);
    for (size_t j = na - nm + 1; j-- > 0;) {
      // The running remainder is the view of nm + 1 words from j; everything above it is zero
      // and its upper nm words are below the divisor, so each quotient word fits in 32 bits.
      rest.start = j;
      uint32_t* w = rest.Data();
      // Divided by top + 1, the estimate is never too large.
      const uint64_t leading = uint64_t(w[nm]) << 32 | w[nm - 1];
      uint32_t estimate = top == UINT32_MAX ? w[nm] : uint32_t(leading / (uint64_t(top) + 1));
      if (estimate) SubtractMultiple(w, d, nm, estimate);
      while (Compare(rest, divisor) >= 0) {
        ++estimate;
        SubtractInPlace(w, d, nm);
      }
      q.words[j] = estimate;
    }
    rest.start = 0;
    rest.words.resize(nm);
    ShiftRight(&r, rest, shift);
  }
  Store(quotient, q);
  Store(remainder, r);
  return true;
}

}  // namespace Corvanta::Varko
