// FNV-1a, 32 and 64 bits. These values are stored in tables and matched between builds, so the bytes
// hashed and the folding must never change: folding is ASCII-only and independent of the locale.
#include "Corvanta/Hash.h"

namespace Corvanta::Hash {
namespace {

constexpr uint32_t kBasis32 = 0x811C9DC5u;
constexpr uint32_t kPrime32 = 16777619u;
constexpr uint64_t kBasis64 = 0xCBF29CE484222325ull;
constexpr uint64_t kPrime64 = 0x100000001B3ull;

constexpr unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c; }

constexpr uint32_t Step32(uint32_t hash, unsigned char c) { return (hash ^ c) * kPrime32; }
constexpr uint64_t Step64(uint64_t hash, unsigned char c) { return (hash ^ c) * kPrime64; }

}  // namespace

uint32_t Fnv1a32(const char* text) {
  uint32_t hash = kBasis32;
  if (text == nullptr) return hash;
  for (auto p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) hash = Step32(hash, *p);
  return hash;
}

uint32_t Fnv1a32Upper(const char* text) {
  uint32_t hash = kBasis32;
  if (text == nullptr) return hash;
  for (auto p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) hash = Step32(hash, Fold(*p));
  return hash;
}

uint32_t Fnv1a32Buffer(const void* bytes, size_t count) {
  uint32_t hash = kBasis32;
  auto p = static_cast<const unsigned char*>(bytes);
  // The leading remainder first, then four bytes per iteration: the order of the bytes is unchanged.
  for (size_t head = count % 4; head != 0; --head) hash = Step32(hash, *p++);
  for (size_t groups = count / 4; groups != 0; --groups, p += 4) {
    hash = Step32(hash, p[0]);
    hash = Step32(hash, p[1]);
    hash = Step32(hash, p[2]);
    hash = Step32(hash, p[3]);
  }
  return hash;
}

uint64_t Fnv1a64UpperBuffer(const void* bytes, size_t count) {
  uint64_t hash = kBasis64;
  auto p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < count; ++i) hash = Step64(hash, Fold(p[i]));
  return hash;
}

uint64_t Fnv1a64Upper(const char* text) {
  uint64_t hash = kBasis64;
  if (text == nullptr) return hash;
  for (auto p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) hash = Step64(hash, Fold(*p));
  return hash;
}

}  // namespace Corvanta::Hash
