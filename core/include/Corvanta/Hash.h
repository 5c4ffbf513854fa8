// Non-cryptographic hashes: FNV-1a (32/64-bit, with and without ASCII case folding) and lookup3.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Corvanta::Hash {

uint32_t Fnv1a32(const char* text);
uint32_t Fnv1a32Upper(const char* text);
uint32_t Fnv1a32Buffer(const void* bytes, size_t count);
uint64_t Fnv1a64UpperBuffer(const void* bytes, size_t count);
uint64_t Fnv1a64Upper(const char* text);
// lookup3's hashlittle2: *pc and *pb seed the hash and receive the primary (c) and secondary (b) results.
void Jenkins(const void* bytes, size_t length, uint32_t* pc, uint32_t* pb);

}  // namespace Corvanta::Hash
