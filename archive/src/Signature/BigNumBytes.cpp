// BigNum from and to little-endian byte strings.
#include "Signature/BigNum.h"

namespace Corvanta::Varko {

void BigNum::FromBytes(BigNum* out, const uint8_t* bytes, size_t count) {
  // Rounds up to whole words: 5 bytes take 2 words, the second holding one byte under three zero
  // ones.
  std::vector<uint32_t> result((count + 3) / 4, 0);
  for (size_t i = 0; i < count; ++i) result[i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
  out->words.swap(result);
  out->start = 0;
  out->Trim();
}

void BigNum::ToBytes(const BigNum& n, uint8_t* out, size_t length) {
  const size_t size = n.Size();
  const uint32_t* words = n.Data();
  for (size_t i = 0; i < length; ++i) out[i] = i / 4 < size ? uint8_t(words[i / 4] >> (8 * (i % 4))) : 0;
}

std::vector<uint8_t> BigNum::ToShortestBytes(const BigNum& n) {
  // The top word is not zero, so at most three bytes are popped: 0x1234 is written as 34 12 00 00
  // and keeps two.
  std::vector<uint8_t> bytes(4 * n.SignificantSize());
  ToBytes(n, bytes.data(), bytes.size());
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  return bytes;
}

}  // namespace Corvanta::Varko
