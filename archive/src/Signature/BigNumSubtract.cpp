// Comparing and subtracting BigNums.
#include "Signature/BigNum.h"

#include "Corvanta/Debug.h"

namespace Corvanta::Varko {

int BigNum::Compare(const BigNum& a, const BigNum& b) {
  const size_t na = a.SignificantSize(), nb = b.SignificantSize();
  // Leading zero words are not counted, so of two different sizes the larger belongs to the larger
  // number.
  if (na != nb) return na < nb ? -1 : 1;
  for (size_t i = na; i-- > 0;)
    if (a.Data()[i] != b.Data()[i]) return a.Data()[i] < b.Data()[i] ? -1 : 1;
  return 0;
}

void BigNum::Subtract(BigNum* out, const BigNum& a, const BigNum& b) {
  CORVANTA_ASSERT_MESSAGE(Compare(a, b) >= 0, "BigNum::Subtract below zero");
  const size_t na = a.SignificantSize(), nb = b.SignificantSize();
  std::vector<uint32_t> result(na);
  uint32_t borrow = 0;
  for (size_t i = 0; i < na; ++i) {
    // A difference below zero wraps around in 64 bits and sets its upper half: 0 - 1 stores
    // 0xFFFFFFFF and borrows 1 from the next word.
    const uint64_t difference = uint64_t(a.Data()[i]) - (i < nb ? b.Data()[i] : 0) - borrow;
    result[i] = uint32_t(difference);
    borrow = uint32_t(difference >> 32) ? 1 : 0;
  }
  out->words.swap(result);
  out->start = 0;
}

}  // namespace Corvanta::Varko
