// Per word: the seed takes a word of the cipher group chosen by the key's low byte, the word is
// XORed with key + seed, the seed is stirred with the plain word and the key is mixed with itself.
#include "Format/TableCipher.h"

#include "Corvanta/ByteOrder.h"
#include "Format/WordTable.h"

namespace Corvanta::Varko {
namespace {

// Our step constants, chosen once; the seed multiplier is odd so that no seed bit is lost.
constexpr uint32_t kSeedStart = 0x51ED270B;
constexpr uint32_t kSeedMultiplier = 37;
constexpr uint32_t kSeedStep = 11;
constexpr uint32_t kKeyStep = 0x2D1B5A37;
constexpr int kKeyShiftLeft = 19;
constexpr int kKeyShiftRight = 13;

inline uint32_t NextKey(uint32_t key) { return ((~key << kKeyShiftLeft) + kKeyStep) | (key >> kKeyShiftRight); }

template <bool kEncipher>
void Run(void* data, size_t size, uint32_t key) {
  auto* bytes = static_cast<uint8_t*>(data);
  uint32_t seed = kSeedStart;
  for (size_t at = 0; at + 4 <= size; at += 4) {
    seed += kWordTable[kCipherWordGroup * kWordGroupSize + (key & 0xFF)];
    uint32_t in = ByteOrder::LoadLe32(bytes + at);
    uint32_t out = in ^ (key + seed);
    uint32_t plain = kEncipher ? in : out;
    ByteOrder::StoreLe32(bytes + at, out);
    key = NextKey(key);
    seed = plain + seed * kSeedMultiplier + kSeedStep;
  }
}

}  // namespace

void EncipherBlock(void* data, size_t size, uint32_t key) { Run<true>(data, size, key); }
void DecipherBlock(void* data, size_t size, uint32_t key) { Run<false>(data, size, key); }

}  // namespace Corvanta::Varko
