// Decoder of the PKWARE DCL implode format, found in sectors of old archives. Output passes
// through a 4096-byte window that is handed to the write function whenever it fills.
#include <Corvanta/Archive/SComp.h>

#include "DclCodes.h"

namespace System_SComp {
namespace {

using namespace Dcl;

constexpr size_t kWindowSize = 4096;

class Exploder {
 public:
  Exploder(DclReadFunction read, void* readArgument, DclWriteFunction write, void* writeArgument)
      : read_(read), readArgument_(readArgument), write_(write), writeArgument_(writeArgument) {}

  int Run() {
    int result = Decode();
    // What is left in the window goes out at the end, also after an error.
    if (next_ && write_(writeArgument_, window_, next_) && result == kDclOk) result = kDclWriteRefused;
    return result;
  }

 private:
  // Reads `count` bits (least significant first); -1 once the input has run out.
  int Bits(int count) {
    while (bitCount_ < count) {
      if (left_ == 0) {
        left_ = read_(readArgument_, &in_);
        if (left_ == 0 || !in_) {
          left_ = 0;
          return -1;
        }
      }
      bitBuffer_ |= uint32_t{*in_++} << bitCount_;
      --left_;
      bitCount_ += 8;
    }
    int value = static_cast<int>(bitBuffer_ & ((uint32_t{1} << count) - 1));
    bitBuffer_ >>= count;
    bitCount_ -= count;
    return value;
  }

  // One symbol of a canonical code whose bits are stored inverted; a negative result on error.
  template <int Symbols>
  int Symbol(const Code<Symbols>& code) {
    int value = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      int bit = Bits(1);
      if (bit < 0) return -kDclInputEnded;
      value |= bit ^ 1;
      int count = code.count[len];
      if (value - first < count) return code.symbol[index + value - first];
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    return kDclBadCode;
  }

  // Negative results distinguish running out of input from other errors.
  static int Failure(int negative) { return negative == -kDclInputEnded ? kDclInputEnded : negative; }

  bool Put(uint8_t byte) {
    window_[next_++] = byte;
    if (next_ == kWindowSize) {
      if (write_(writeArgument_, window_, kWindowSize)) return false;
      next_ = 0;
      firstWindow_ = false;
    }
    return true;
  }

  int Decode() {
    int literalMode = Bits(8);
    if (literalMode < 0) return kDclInputEnded;
    if (literalMode > 1) return kDclBadLiteralMode;
    int dictionary = Bits(8);
    if (dictionary < 0) return kDclInputEnded;
    if (dictionary < 4 || dictionary > 6) return kDclBadDictionarySize;

    for (;;) {
      int flag = Bits(1);
      if (flag < 0) return kDclInputEnded;
      if (flag == 0) {
        int literal = literalMode ? Symbol(kLiteralCode) : Bits(8);
        if (literal < 0) return literalMode ? Failure(literal) : kDclInputEnded;
        if (!Put(static_cast<uint8_t>(literal))) return kDclWriteRefused;
        continue;
      }
      int symbol = Symbol(kLengthCode);
      if (symbol < 0) return Failure(symbol);
      int extra = Bits(kLengthExtra[symbol]);
      if (extra < 0) return kDclInputEnded;
      unsigned length = kLengthBase[symbol] + static_cast<unsigned>(extra);
      if (length == kEndOfStreamLength) return kDclOk;

      int distanceSymbol = Symbol(kDistanceCode);
      if (distanceSymbol < 0) return Failure(distanceSymbol);
      int shift = length == 2 ? 2 : dictionary;
      int low = Bits(shift);
      if (low < 0) return kDclInputEnded;
      size_t distance = (static_cast<size_t>(distanceSymbol) << shift) + static_cast<size_t>(low) + 1;
      if (firstWindow_ && distance > next_) return kDclDistanceTooFar;
      // Byte by byte: the source may overlap the bytes being written.
      size_t from = (next_ + kWindowSize - distance) % kWindowSize;
      for (unsigned i = 0; i < length; ++i) {
        if (!Put(window_[from])) return kDclWriteRefused;
        from = (from + 1) % kWindowSize;
      }
    }
  }

  DclReadFunction read_;
  void* readArgument_;
  DclWriteFunction write_;
  void* writeArgument_;
  const uint8_t* in_ = nullptr;
  size_t left_ = 0;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
  size_t next_ = 0;
  bool firstWindow_ = true;
  uint8_t window_[kWindowSize];
};

}  // namespace

int DclExplode(DclReadFunction read, void* readArgument, DclWriteFunction write, void* writeArgument) {
  Exploder exploder(read, readArgument, write, writeArgument);
  return exploder.Run();
}

}  // namespace System_SComp
