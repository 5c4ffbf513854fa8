/*
 * Packs and unpacks bit fields that may start and end in the middle of a byte. The four public
 * functions check the field against the array and then rely on Extract and Deposit, which check no
 * bounds themselves. Long fields are handled in steps of 8 bits, while fields of up to 64 bits go
 * through in one step as a number.
 */
#include "Format/BitArray.h"

#include <new>

namespace Corvanta::Varko {
namespace {

// Shifting a 64-bit value by 64 is undefined, so a full-width mask has its own case; 3 bits give
// 7.
inline uint64_t LowMask(uint32_t bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

// The field of at most 64 bits inside the array; the caller has checked that it fits.
uint64_t Extract(const uint8_t* bytes, uint64_t bitIndex, uint32_t bitCount) {
  if (bitCount == 0) return 0;
  const uint8_t* p = bytes + bitIndex / 8;
  unsigned shift = bitIndex % 8;
  unsigned count = (shift + bitCount + 7) / 8;  // at most 9 bytes
  // A 64-bit field that starts at bit 7 of a byte spans 71 bits in 9 bytes, more than a 64-bit
  // integer holds.
  unsigned __int128 gathered = 0;
  for (unsigned k = 0; k < count; ++k) gathered |= static_cast<unsigned __int128>(p[k]) << (8 * k);
  // For 6 bits at index 13, p is byte 1, shift is 5 and two bytes are gathered; the shift drops
  // the 5 lower bits and the mask cuts off what follows the field.
  return static_cast<uint64_t>(gathered >> shift) & LowMask(bitCount);
}

// Changes only the field's own bits. Storing 10 in 4 bits at index 6 uses masks 0xC0 and 0x03, so
// byte 0 receives 0x80, byte 1 receives 0x02, and their other bits stay.
void Deposit(uint8_t* bytes, uint64_t bitIndex, uint32_t bitCount, uint64_t value) {
  if (bitCount == 0) return;
  uint8_t* p = bytes + bitIndex / 8;
  unsigned shift = bitIndex % 8;
  unsigned count = (shift + bitCount + 7) / 8;
  unsigned __int128 mask = static_cast<unsigned __int128>(LowMask(bitCount)) << shift;
  unsigned __int128 bits = static_cast<unsigned __int128>(value & LowMask(bitCount)) << shift;
  for (unsigned k = 0; k < count; ++k) {
    auto m = static_cast<uint8_t>(mask >> (8 * k));
    p[k] = static_cast<uint8_t>((p[k] & ~m) | (static_cast<uint8_t>(bits >> (8 * k)) & m));
  }
}

}  // namespace

bool BitArray::Reset(uint64_t bits, uint8_t fill) {
  try {
    bytes.assign(ByteSize(bits), fill);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  // Set only after the allocation succeeded, so the count does not promise bits that have no
  // bytes.
  bitCount = bits;
  return true;
}

bool GetBits(const BitArray& array, uint64_t bitIndex, uint64_t bitCount, void* out, size_t outSize) {
  if (!FieldFits(array, bitIndex, bitCount) || outSize < BitArray::ByteSize(bitCount)) return false;
  auto* o = static_cast<uint8_t*>(out);
  for (uint64_t done = 0; done < bitCount; done += 8) {
    // The last step takes what is left: 20 bits are moved as 8, 8 and 4.
    auto take = static_cast<uint32_t>(bitCount - done < 8 ? bitCount - done : 8);
    o[done / 8] = static_cast<uint8_t>(Extract(array.bytes.data(), bitIndex + done, take));
  }
  return true;
}

bool SetBits(BitArray* array, uint64_t bitIndex, uint64_t bitCount, const void* in, size_t inSize) {
  if (!FieldFits(*array, bitIndex, bitCount) || inSize < BitArray::ByteSize(bitCount)) return false;
  auto* i = static_cast<const uint8_t*>(in);
  for (uint64_t done = 0; done < bitCount; done += 8) {
    auto take = static_cast<uint32_t>(bitCount - done < 8 ? bitCount - done : 8);
    Deposit(array->bytes.data(), bitIndex + done, take, i[done / 8]);
  }
  return true;
}

bool GetBitsValue(const BitArray& array, uint64_t bitIndex, uint32_t bitCount, uint64_t* value) {
  // The width is tested as well as the range, because the result and the mask hold 64 bits at
  // most.
  if (bitCount > 64 || !FieldFits(array, bitIndex, bitCount)) return false;
  *value = Extract(array.bytes.data(), bitIndex, bitCount);
  return true;
}

bool SetBitsValue(BitArray* array, uint64_t bitIndex, uint32_t bitCount, uint64_t value) {
  if (bitCount > 64 || !FieldFits(*array, bitIndex, bitCount)) return false;
  Deposit(array->bytes.data(), bitIndex, bitCount, value);
  return true;
}

}  // namespace Corvanta::Varko
