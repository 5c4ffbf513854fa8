// The format's 1,280-word table: four groups of 256 words for the name hashes of VRKHashString and
// a fifth group for the table cipher.
//
// The words come from our own generator, fixed for good because every stored name hash and every
// enciphered table depends on them: a 64-bit linear congruential generator (multiplier
// 6364136223846793005, increment 1442695040888963407) started from the state 0x436F7276616E7461
// (the bytes "Corvanta"); each word is the high 32 bits of the state after one step.
#pragma once
#include <array>
#include <cstdint>

namespace Corvanta::Varko {

constexpr uint32_t kWordGroupSize = 256;
constexpr uint32_t kWordTableSize = 5 * kWordGroupSize;
constexpr uint32_t kCipherWordGroup = 4;  // groups 0-3 serve the hash types of VRKHashString

constexpr std::array<uint32_t, kWordTableSize> MakeWordTable() {
  std::array<uint32_t, kWordTableSize> words{};
  uint64_t state = 0x436F7276616E7461ull;
  for (uint32_t& word : words) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    word = static_cast<uint32_t>(state >> 32);
  }
  return words;
}

inline constexpr std::array<uint32_t, kWordTableSize> kWordTable = MakeWordTable();

}  // namespace Corvanta::Varko
