// The fixed Huffman codes of the PKWARE DCL implode format, as code lengths per symbol in compact
// form: each byte holds a length (low nibble) and a repeat count minus one (high nibble). The codes
// are canonical (shorter codes first, then by symbol) and are stored with their bits inverted.
#pragma once
#include <cstdint>

namespace System_SComp::Dcl {

constexpr uint8_t kLiteralLengths[] = {
    11, 124, 8,   7,   28,  7,   188, 13, 76, 4,  10, 8,  12, 10, 12, 10, 8,  23, 8,  9,  7,  6,  7,  8,  7,
    6,  55,  8,   23,  24,  12,  11,  7,  9,  11, 12, 6,  7,  22, 5,  7,  24, 6,  11, 9,  6,  7,  22, 7,  11,
    38, 7,   9,   8,   25,  11,  8,   11, 9,  12, 8,  12, 5,  38, 5,  38, 5,  11, 7,  5,  6,  21, 6,  10, 53,
    8,  7,   24,  10,  27,  44,  253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45, 44, 173};
constexpr uint8_t kLengthLengths[] = {2, 35, 36, 53, 38, 23};
constexpr uint8_t kDistanceLengths[] = {2, 20, 53, 230, 247, 151, 248};

constexpr int kMaxBits = 13;

// Length symbols: base length and the number of extra bits after the code.
constexpr uint16_t kLengthBase[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr uint8_t kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr unsigned kEndOfStreamLength = 519;

// A canonical code: how many codes of each length, and the symbols in code order.
template <int Symbols>
struct Code {
  uint16_t count[kMaxBits + 1]{};
  uint16_t symbol[Symbols]{};
  uint8_t length[Symbols]{};
};

template <int Symbols, unsigned long N>
constexpr Code<Symbols> BuildCode(const uint8_t (&compact)[N]) {
  Code<Symbols> code;
  int n = 0;
  for (uint8_t entry : compact) {
    for (int repeat = (entry >> 4) + 1; repeat > 0; --repeat) code.length[n++] = entry & 15;
  }
  for (int s = 0; s < Symbols; ++s) code.count[code.length[s]]++;
  uint16_t offset[kMaxBits + 2]{};
  for (int len = 1; len <= kMaxBits; ++len) offset[len + 1] = offset[len] + code.count[len];
  for (int s = 0; s < Symbols; ++s) code.symbol[offset[code.length[s]]++] = static_cast<uint16_t>(s);
  return code;
}

inline constexpr Code<256> kLiteralCode = BuildCode<256>(kLiteralLengths);
inline constexpr Code<16> kLengthCode = BuildCode<16>(kLengthLengths);
inline constexpr Code<64> kDistanceCode = BuildCode<64>(kDistanceLengths);

}  // namespace System_SComp::Dcl
