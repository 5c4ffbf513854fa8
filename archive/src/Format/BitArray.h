// Bit arrays of the HET and BET tables: values packed from the least significant bit of byte 0
// on, a field of n bits at bit index i covering bits i to i + n - 1 across byte boundaries. No call
// reads or writes a bit at or past the array's bit count.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvanta::Varko {

struct BitArray {
  std::vector<uint8_t> bytes;  // bitCount rounded up to whole bytes
  uint64_t bitCount = 0;

  // A new array of `bits` bits, every byte `fill`. False (array emptied) without memory.
  [[nodiscard]] bool Reset(uint64_t bits, uint8_t fill);
  void Clear() {
    bytes.clear();
    bytes.shrink_to_fit();
    bitCount = 0;
  }
  static uint64_t ByteSize(uint64_t bits) { return bits / 8 + (bits % 8 != 0); }
};

// Whether the field [bitIndex, bitIndex + bitCount) lies inside the array.
inline bool FieldFits(const BitArray& array, uint64_t bitIndex, uint64_t bitCount) {
  return bitIndex <= array.bitCount && bitCount <= array.bitCount - bitIndex;
}

// Copies the field into out, byte 0 holding its first 8 bits and the last byte the remaining
// bitCount mod 8 bits in its low bits (its other bits 0). False for a field outside the array or
// fewer than ceil(bitCount / 8) bytes of room.
[[nodiscard]] bool GetBits(const BitArray& array, uint64_t bitIndex, uint64_t bitCount, void* out, size_t outSize);
// Stores the field from the bytes GetBits would give (bits beyond bitCount are ignored). False
// for a field outside the array or too few bytes in `in`; the array is then unchanged.
[[nodiscard]] bool SetBits(BitArray* array, uint64_t bitIndex, uint64_t bitCount, const void* in, size_t inSize);

// The same for fields of at most 64 bits, as numbers: SetBitsValue stores the low bitCount bits.
[[nodiscard]] bool GetBitsValue(const BitArray& array, uint64_t bitIndex, uint32_t bitCount, uint64_t* value);
[[nodiscard]] bool SetBitsValue(BitArray* array, uint64_t bitIndex, uint32_t bitCount, uint64_t value);

// Single bits that threads change while others read the array (the per-entry extra and delta
// bits): each access is one atomic byte operation. The bit must lie inside the array.
inline uint8_t LoadBitAtomic(const BitArray& array, uint64_t bit) {
  auto& byte = const_cast<uint8_t&>(array.bytes[bit / 8]);
  return (std::atomic_ref<uint8_t>(byte).load(std::memory_order_relaxed) >> (bit % 8)) & 1;
}
inline void StoreBitAtomic(BitArray* array, uint64_t bit, bool value) {
  std::atomic_ref<uint8_t> byte(array->bytes[bit / 8]);
  auto mask = static_cast<uint8_t>(1u << (bit % 8));
  if (value)
    byte.fetch_or(mask, std::memory_order_relaxed);
  else
    byte.fetch_and(static_cast<uint8_t>(~mask), std::memory_order_relaxed);
}

}  // namespace Corvanta::Varko
