// A test encoder of DCL implode streams over the format's fixed codes, and a random stream maker.
#pragma once
#include <gtest/gtest.h>

#include <random>

#include "../src/Compression/DclCodes.h"
#include "TestData.h"

namespace ArchiveTest {

// Each token is written to the bit stream and, at the same time, its decoded bytes are appended to
// output_, so a test can compare a decoder's result with output(). BitWriter packs the bits,
// Encoder turns symbols into codes, and DclStream joins both. End comes last, as it writes the end
// mark and pads the final byte; RandomStream leaves that call to its caller.
class BitWriter {
 public:
  // Bits fill each byte from the lowest up: a 1 bit followed by 'a' (0x61) in 8 bits gives 0xC3,
  // with one bit carried into the next byte.
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      buffer_ |= ((value >> i) & 1) << count_;
      if (++count_ == 8) Flush();
    }
  }
  // Huffman codes are sent most significant bit first, each bit inverted.
  void PutCode(uint32_t code, int length) {
    // Put sends the low bit first, so the code goes out bit by bit from the top: 010 becomes 1, 0,
    // 1.
    for (int i = length - 1; i >= 0; --i) Put(((code >> i) & 1) ^ 1, 1);
  }
  Bytes Finish() {
    // Without the check, a stream ending on a byte boundary would gain a zero byte.
    if (count_) Flush();
    return bytes_;
  }

 private:
  void Flush() {
    bytes_.push_back(static_cast<uint8_t>(buffer_));
    buffer_ = 0;
    count_ = 0;
  }
  Bytes bytes_;
  uint32_t buffer_ = 0;
  int count_ = 0;
};

// Canonical code values from the code lengths.
template <int Symbols>
struct Encoder {
  uint32_t code[Symbols];
  uint8_t length[Symbols];
  explicit Encoder(const System_SComp::Dcl::Code<Symbols>& table) {
    uint32_t next = 0;
    for (int len = 1; len <= System_SComp::Dcl::kMaxBits; ++len) {
      for (int s = 0; s < Symbols; ++s) {
        if (table.length[s] == len) {
          code[s] = next++;
          length[s] = static_cast<uint8_t>(len);
        }
      }
      // For the length codes, the single 2-bit code 00 leaves next at 1; the shift makes it 2, so
      // the first 3-bit code is 010.
      next <<= 1;
    }
  }
  void Put(BitWriter& writer, int symbol) const { writer.PutCode(code[symbol], length[symbol]); }
};

class DclStream {
 public:
  DclStream(int literalMode, int dictionary) : mode_(literalMode), k_(dictionary) {
    writer_.Put(literalMode, 8);
    writer_.Put(dictionary, 8);
  }
  void Literal(uint8_t byte) {
    writer_.Put(0, 1);
    if (mode_) {
      literals_.Put(writer_, byte);
    } else {
      writer_.Put(byte, 8);
    }
    output_.push_back(byte);
  }
  void Match(unsigned length, size_t distance) {
    writer_.Put(1, 1);
    PutLength(length);
    // With two low bits and 64 symbols, a match of length 2 reaches back at most 256 bytes.
    int shift = length == 2 ? 2 : k_;
    size_t value = distance - 1;
    // With k_ = 6, distance 129 gives value 128: symbol 2, low bits 0.
    distances_.Put(writer_, static_cast<int>(value >> shift));
    writer_.Put(static_cast<uint32_t>(value & ((1u << shift) - 1)), shift);
    // Copying byte by byte lets a match read its own output: length 3 at distance 2 turns "ab"
    // into "ababa".
    for (unsigned i = 0; i < length; ++i) output_.push_back(output_[output_.size() - distance]);
  }
  Bytes End() {
    writer_.Put(1, 1);
    // 519 is the end mark, so a match may be at most 518 long.
    PutLength(519);
    return writer_.Finish();
  }
  const Bytes& output() const { return output_; }

 private:
  void PutLength(unsigned length) {
    using namespace System_SComp::Dcl;
    for (int s = 0; s < 16; ++s) {
      if (length >= kLengthBase[s] && length < kLengthBase[s] + (1u << kLengthExtra[s])) {
        lengths_.Put(writer_, s);
        writer_.Put(length - kLengthBase[s], kLengthExtra[s]);
        return;
      }
    }
    ADD_FAILURE() << "no length symbol for " << length;
  }

  int mode_, k_;
  BitWriter writer_;
  Bytes output_;
  Encoder<256> literals_{System_SComp::Dcl::kLiteralCode};
  Encoder<16> lengths_{System_SComp::Dcl::kLengthCode};
  Encoder<64> distances_{System_SComp::Dcl::kDistanceCode};
};

inline DclStream RandomStream(int mode, int k, size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  DclStream stream(mode, k);
  size_t window = size_t{1024} << (k - 4);
  const char* text = "the quick brown fox jumps over the lazy dog\r\n";
  while (stream.output().size() < size) {
    size_t produced = stream.output().size();
    // The first two bytes are literals, since a match needs earlier output.
    if (produced < 2 || random() % 3 == 0) {
      uint8_t byte = mode ? static_cast<uint8_t>(random() % 4 ? text[random() % 45] : random())
                          : static_cast<uint8_t>(random());
      stream.Literal(byte);
      continue;
    }
    // The longest draw is 2 + 516 = 518, just below the end mark.
    unsigned length = random() % 4 ? 2 + random() % 20 : 2 + random() % 517;
    size_t limit = std::min(produced, length == 2 ? size_t{256} : window);
    stream.Match(length, 1 + random() % limit);
  }
  return stream;
}

}  // namespace ArchiveTest
