/*
 * Folds a name byte by byte into a 32-bit hash, with the type choosing the group of table words
 * that is mixed in.
 */
#include "Format/VRKHashString.h"

#include <array>

#include "Format/WordTable.h"

namespace Corvanta::Varko {
namespace {

// Our seeds and step constants, chosen once.
constexpr uint32_t kSeedA = 0x1F3D5B79;
constexpr uint32_t kSeedB = 0xC4A2E68D;
constexpr uint32_t kMultiplierB = 41;
constexpr uint32_t kStepB = 7;

// Only ASCII letters are folded, 'a' (0x61) to 0x41; bytes from 0x80 up keep their value.
constexpr std::array<uint8_t, 256> MakeNormalise() {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 'A');
  table['/'] = '\\';
  return table;
}
constexpr std::array<uint8_t, 256> kNormalise = MakeNormalise();

}  // namespace

uint32_t VRKHashString(const char* name, NameHashType type) {
  // The mask keeps the type within groups 0 to 3; type 3 starts at word 768.
  const uint32_t* group = kWordTable.data() + (type & 3) * kWordGroupSize;
  uint32_t a = kSeedA;
  uint32_t b = kSeedB;
  if (!name) return a;
  for (auto* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    uint32_t c = kNormalise[*p];
    a = (a + b) ^ group[c];
    // Uses the value just updated above, so swapping the two lines would change the hashes.
    b = a + b * kMultiplierB + c + kStepB;
  }
  return a;
}

}  // namespace Corvanta::Varko
