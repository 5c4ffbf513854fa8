// Arbitrary-precision non-negative integers for the public-key step of the strong-signature check.
//
// A BigNum is a growable array of 32-bit words, least significant first, and a start index: its
// value is the words from the start index on, so a number can be a view into the upper part of a
// longer array (the division walks the running remainder that way). Results are written with start
// index 0; the division and the power trim them, the others may leave leading zero words, which no
// operation minds. Every output may be one of the inputs.
//
// Operations that need temporaries take them from a BigNumStack of 16 numbers, whose memory is kept
// for the next use. A stack and its numbers are used by one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvanta::Varko {

class BigNumStack;

class BigNum {
 public:
  std::vector<uint32_t> words;  // least significant first
  size_t start = 0;             // the value begins here

  size_t Size() const { return words.size() - start; }
  const uint32_t* Data() const { return words.data() + start; }
  uint32_t* Data() { return words.data() + start; }
  // Words up to the most significant non-zero one; 0 for the value 0.
  size_t SignificantSize() const;
  bool IsZero() const { return SignificantSize() == 0; }
  // Drops the leading zero words (keeps the start index).
  void Trim();
  // The value of one 64-bit number.
  void SetValue(uint64_t value);

  static void FromBytes(BigNum* out, const uint8_t* bytes, size_t count);
  // Exactly `length` bytes: cut, or zero-filled at the top.
  static void ToBytes(const BigNum& n, uint8_t* out, size_t length);
  // No zero byte at the top; empty for 0.
  static std::vector<uint8_t> ToShortestBytes(const BigNum& n);
  // -1, 0 or 1 by magnitude.
  static int Compare(const BigNum& a, const BigNum& b);

  // a - b; a must not be below b.
  static void Subtract(BigNum* out, const BigNum& a, const BigNum& b);
  static void Multiply(BigNum* out, const BigNum& a, const BigNum& b, BigNumStack& stack);
  static void Square(BigNum* out, const BigNum& a, BigNumStack& stack);
  static void MultiplyWord64(BigNum* out, const BigNum& a, uint64_t factor);
  static void ShiftLeft(BigNum* out, const BigNum& a, uint32_t bits);
  static void ShiftRight(BigNum* out, const BigNum& a, uint32_t bits);

  // The divisions fail only for a divisor of 0. Either result may be null (not wanted); the two
  // must not be the same number.
  [[nodiscard]] static bool DivideWord64(BigNum* quotient, uint64_t* remainder, const BigNum& a, uint64_t divisor);
  [[nodiscard]] static bool Divide(BigNum* quotient, BigNum* remainder, const BigNum& a, const BigNum& m,
                                   BigNumStack& stack);
  // a * b mod m and a^e mod m (left to right, two exponent bits a step); false for m = 0.
  [[nodiscard]] static bool MultiplyModulo(BigNum* out, const BigNum& a, const BigNum& b, const BigNum& m,
                                           BigNumStack& stack);
  [[nodiscard]] static bool PowerModulo(BigNum* out, const BigNum& a, const BigNum& e, const BigNum& m,
                                        BigNumStack& stack);

  struct RsaKey;
  // bytes = (bytes as a little-endian number)^e mod n, written back as `length` bytes; false for n = 0.
  [[nodiscard]] static bool RsaPublic(const RsaKey& key, uint8_t* bytes, size_t length);
};

struct BigNum::RsaKey {
  BigNum n;
  BigNum e;
};

// Sixteen scratch numbers taken and given back in stack order.
class BigNumStack {
 public:
  static constexpr uint32_t kDepth = 16;
  // The next number, emptied (its memory kept). Asserts when all are taken: the operations need
  // fewer, so that is a fault of ours.
  BigNum& Push();
  // Gives back every number taken after the first `depth`.
  void PopTo(uint32_t depth);
  uint32_t Depth() const { return pointer_; }

 private:
  BigNum numbers_[kDepth];
  uint32_t pointer_ = 0;
};

// The scratch numbers one operation takes, given back when it returns.
class BigNumScratch {
 public:
  explicit BigNumScratch(BigNumStack& stack) : stack_(stack), depth_(stack.Depth()) {}
  ~BigNumScratch() { stack_.PopTo(depth_); }
  BigNumScratch(const BigNumScratch&) = delete;
  BigNumScratch& operator=(const BigNumScratch&) = delete;
  BigNum& Take() { return stack_.Push(); }

 private:
  BigNumStack& stack_;
  uint32_t depth_;
};

}  // namespace Corvanta::Varko
