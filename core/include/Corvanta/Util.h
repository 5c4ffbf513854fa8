// Small utilities: the bit-array test and the stored-callback call.
#pragma once
#include <cstdint>

namespace Corvanta::Util {

namespace BitArray {
// True when every bit 0..lastIndex (inclusive) is set; true for lastIndex -1.
// Bit i lies in byte i/8 at bit i%8 counted from the least significant bit.
bool AllSet(const uint64_t* words, int64_t lastIndex);
}  // namespace BitArray

struct Callback {
  uintptr_t (*function)(uintptr_t argument) = nullptr;
  uintptr_t argument = 0;
  static uintptr_t Invoke(const Callback& holder);
};

}  // namespace Corvanta::Util
