// Unaligned loads and stores of fixed byte order, and rotations. memcpy keeps them free of alignment and
// aliasing faults; the compiler turns each into a single move (plus a byte swap where the order differs).
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace Corvanta::ByteOrder {

inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t Swap64(uint64_t v) { return __builtin_bswap64(v); }

inline uint32_t LoadLe32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return std::endian::native == std::endian::little ? v : Swap32(v);
}
inline uint32_t LoadBe32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return std::endian::native == std::endian::big ? v : Swap32(v);
}
inline uint64_t LoadLe64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return std::endian::native == std::endian::little ? v : Swap64(v);
}
inline void StoreLe32(void* p, uint32_t v) {
  if constexpr (std::endian::native != std::endian::little) v = Swap32(v);
  std::memcpy(p, &v, sizeof v);
}
inline void StoreBe32(void* p, uint32_t v) {
  if constexpr (std::endian::native != std::endian::big) v = Swap32(v);
  std::memcpy(p, &v, sizeof v);
}
inline void StoreLe64(void* p, uint64_t v) {
  if constexpr (std::endian::native != std::endian::little) v = Swap64(v);
  std::memcpy(p, &v, sizeof v);
}
inline void StoreBe64(void* p, uint64_t v) {
  if constexpr (std::endian::native != std::endian::big) v = Swap64(v);
  std::memcpy(p, &v, sizeof v);
}

constexpr uint32_t Rotl32(uint32_t v, int n) { return std::rotl(v, n); }

}  // namespace Corvanta::ByteOrder
