// BigNum against Crypto++'s Integer on random operands of fixed seeds, with the operands that
// break carries and estimates mixed in: zero, single words, all-ones words, divisors whose top
// word is all ones or has only its top bit, equal operands, leading zero words and views whose
// start index is not 0.
#include <cryptopp/integer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Signature/BigNum.h"

namespace {

using Corvanta::Varko::BigNum;
using Corvanta::Varko::BigNumStack;
using CryptoPP::Integer;

// A base count: the long division test doubles it and the RSA test has its own. Each test seeds
// its generator with a constant, so a round named in a failure comes back when the same build runs
// again.
constexpr int kRounds = 300;

// Integer of the words from the start index on, read independently of BigNum's byte calls.
Integer Value(const BigNum& n) {
  // The lowest byte of a word goes first, so 0x04030201 becomes 1, 2, 3, 4. Words before the start
  // index are skipped, and a number with no words left reads as zero.
  std::vector<uint8_t> bytes;
  for (size_t i = n.start; i < n.words.size(); ++i)
    for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(n.words[i] >> (8 * k)));
  return Integer(bytes.data(), bytes.size(), Integer::UNSIGNED, CryptoPP::LITTLE_ENDIAN_ORDER);
}

// Goes through bytes so that the top bit counts as value and not as a sign: UINT64_MAX stays 2^64
// - 1.
Integer Value(uint64_t value) {
  uint8_t bytes[8];
  for (int k = 0; k < 8; ++k) bytes[k] = uint8_t(value >> (8 * k));
  return Integer(bytes, sizeof bytes, Integer::UNSIGNED, CryptoPP::LITTLE_ENDIAN_ORDER);
}

enum class Shape { kZero, kOneWord, kRandom, kAllOnes, kTopAllOnes, kTopBitOnly, kSparse };

struct Operands {
  // Shapes, lengths, words and edge choices are all drawn from this one generator, so adding or
  // removing a draw changes the operands that follow it in the same test.
  explicit Operands(uint32_t seed) : random(seed) {}
  std::mt19937_64 random;

  uint32_t Word() { return uint32_t(random()); }
  // Gives 0 to n - 1; n must not be 0, as it is the divisor of the modulo.
  size_t Below(size_t n) { return size_t(random() % n); }

  // A number of about `words` words in one of the shapes, sometimes with leading zero words or as
  // a view behind junk words.
  BigNum Make(Shape shape, size_t words) {
    // The requested length is dropped here: zero has 0 to 2 words before any padding.
    if (shape == Shape::kZero) words = Below(3);  // no words or zero words
    if (shape == Shape::kOneWord) words = 1;
    // The other shapes need at least one word, because back() below is undefined on an empty
    // vector.
    if (words == 0 && shape != Shape::kZero) words = 1;
    BigNum n;
    for (size_t i = 0; i < words; ++i) {
      uint32_t w = 0;
      switch (shape) {
        case Shape::kZero: w = 0; break;
        case Shape::kOneWord:
        case Shape::kRandom: w = Word(); break;
        case Shape::kAllOnes: w = UINT32_MAX; break;
        case Shape::kTopAllOnes: w = i + 1 == words ? UINT32_MAX : Word(); break;
        // Word 0 is the lowest, so the last index is the top word. Long division estimates
        // quotient words from the top of the divisor; lower words of all ones or zero put such
        // estimates at their extremes.
        case Shape::kTopBitOnly: w = i + 1 == words ? 0x80000000u : (Below(2) ? UINT32_MAX : 0); break;
        case Shape::kSparse: w = Below(4) == 0 ? uint32_t(1) << Below(32) : 0; break;
      }
      n.words.push_back(w);
    }
    // Keeps the other shapes non-zero and their top word in use; a sparse top word is 0 three
    // times in four. This must come before the padding, or it would set a padding word and
    // lengthen the number.
    if (shape != Shape::kZero && n.words.back() == 0) n.words.back() = 1;
    if (Below(4) == 0) n.words.insert(n.words.end(), Below(3) + 1, 0);  // untrimmed
    if (Below(4) == 0) {  // a view into a longer array
      const size_t junk = Below(3) + 1;
      // The junk is random, so a method that reads from word 0 instead of the start index gets
      // another value. For a zero without words the start index ends up equal to the array size,
      // which makes an empty view.
      for (size_t i = 0; i < junk; ++i) n.words.insert(n.words.begin(), Word());
      n.start = junk;
    }
    return n;
  }

  BigNum Any(size_t maxWords) {
    // kRandom is listed three times to get three draws in nine; the other shapes get one each.
    static const Shape shapes[] = {Shape::kZero,      Shape::kOneWord,    Shape::kRandom, Shape::kRandom,
                                   Shape::kRandom,    Shape::kAllOnes,    Shape::kTopAllOnes,
                                   Shape::kTopBitOnly, Shape::kSparse};
    return Make(shapes[Below(std::size(shapes))], Below(maxWords) + 1);
  }
  BigNum NonZero(size_t maxWords) {
    // Only kZero gives the value zero, one draw in nine, so few redraws are needed.
    BigNum n = Any(maxWords);
    while (n.IsZero()) n = Any(maxWords);
    return n;
  }
  // The same value in other words: other leading zeros, or a view.
  BigNum Copy(const BigNum& n) {
    BigNum copy;
    copy.words.assign(n.Data(), n.Data() + n.SignificantSize());
    copy.words.insert(copy.words.end(), Below(2), 0);
    if (Below(2)) {
      copy.words.insert(copy.words.begin(), Word());
      copy.start = 1;
    }
    return copy;
  }
  uint64_t Value64() {
    static const uint64_t edges[] = {0, 1, 2, UINT32_MAX, uint64_t(UINT32_MAX) + 1, UINT64_MAX, UINT64_MAX - 1};
    // One draw in three is an edge value. Of the rest, half are shifted right by 0 to 63 bits, so
    // short values turn up as well as full ones. Zero is possible, and a caller that divides must
    // replace it.
    return Below(3) == 0 ? edges[Below(std::size(edges))] : (Below(2) ? random() : random() >> Below(64));
  }
};

// Called before the in-place operations, so a failure shows the sizes the operands had at the
// start of the round.
std::string Trace(int round, const BigNum& a, const BigNum& b) {
  return "round " + std::to_string(round) + ", " + std::to_string(a.Size()) + " and " + std::to_string(b.Size()) +
         " words";
}

// x^e mod m by Integer's own arithmetic.
Integer PowerModuloOracle(const Integer& x, const Integer& e, const Integer& m) {
  // The reduction matters for m = 1, where even x^0 is 0.
  Integer r = Integer::One() % m;
  const Integer base = x % m;
  // Goes from the top bit down, squaring for each bit and multiplying where it is set: for e = 5,
  // binary 101, r is x, then x^2, then x^5. An exponent of 0 has no bits and leaves r as it was.
  // Testing before the decrement lets the unsigned index reach 0 without wrapping.
  for (unsigned i = e.BitCount(); i-- > 0;) {
    r = r * r % m;
    if (e.GetBit(i)) r = r * base % m;
  }
  return r;
}

TEST(BigNum, BytesRoundTripCutOrZeroFilled) {
  Operands gen(1);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> bytes(gen.Below(40));
    for (auto& b : bytes) b = uint8_t(gen.Word());
    // With 5 bytes the last one fills the top word alone, so a zero there makes a whole zero word
    // that must be trimmed.
    if (!bytes.empty() && gen.Below(3) == 0) bytes.back() = 0;  // a zero byte at the top
    BigNum n;
    BigNum::FromBytes(&n, bytes.data(), bytes.size());
    const Integer expected(bytes.data(), bytes.size(), Integer::UNSIGNED, CryptoPP::LITTLE_ENDIAN_ORDER);
    EXPECT_EQ(Value(n), expected);
    EXPECT_EQ(n.Size(), n.SignificantSize());  // trimmed

    // Up to 47 bytes against at most 39 of input, so the output is cut in some rounds and filled
    // with zeros in others.
    const size_t length = gen.Below(48);
    // The filler exposes bytes that ToBytes leaves unwritten where zeros are due.
    std::vector<uint8_t> out(length, 0xEE);
    BigNum::ToBytes(n, out.data(), length);
    for (size_t i = 0; i < length; ++i) ASSERT_EQ(out[i], i < bytes.size() ? bytes[i] : 0) << "byte " << i;

    std::vector<uint8_t> shortest = BigNum::ToShortestBytes(n);
    // ByteCount is 0 for zero, so zero must give an empty vector.
    EXPECT_EQ(shortest.size(), expected.ByteCount());
    EXPECT_TRUE(std::equal(shortest.begin(), shortest.end(), bytes.begin()));
  }
  // A view writes its own words only.
  BigNum view;
  view.words = {0x11111111, 0x04030201};
  view.start = 1;
  uint8_t out[6];
  BigNum::ToBytes(view, out, sizeof out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0}));
}

TEST(BigNum, ComparesAndSubtractsByMagnitude) {
  Operands gen(2);
  BigNumStack stack;
  for (int round = 0; round < kRounds; ++round) {
    BigNum a = gen.Any(12);
    // Random operands are seldom equal; the copy gives equal values whose padding and start index
    // may differ.
    BigNum b = gen.Below(4) == 0 ? gen.Copy(a) : gen.Any(12);
    SCOPED_TRACE(Trace(round, a, b));
    const Integer x = Value(a), y = Value(b);
    // Integer's Compare returns -1, 0 or 1, so BigNum's must return these exact values, not just
    // the right sign.
    EXPECT_EQ(BigNum::Compare(a, b), x.Compare(y));
    EXPECT_EQ(BigNum::Compare(b, a), y.Compare(x));
    // Puts the larger operand first, so the difference is not negative. x and y keep the old
    // order, which is why the difference is taken from the operands again.
    if (x < y) std::swap(a, b);
    const Integer difference = Value(a) - Value(b);
    BigNum out;
    BigNum::Subtract(&out, a, b);
    EXPECT_EQ(Value(out), difference);
    BigNum::Subtract(&a, a, b);  // in place
    EXPECT_EQ(Value(a), difference);
  }
}

TEST(BigNum, MultipliesAndSquares) {
  Operands gen(3);
  BigNumStack stack;
  for (int round = 0; round < kRounds; ++round) {
    BigNum a = gen.Any(40), b = gen.Below(5) == 0 ? gen.Copy(a) : gen.Any(40);
    SCOPED_TRACE(Trace(round, a, b));
    const Integer x = Value(a), y = Value(b);
    BigNum out;
    BigNum::Multiply(&out, a, b, stack);
    EXPECT_EQ(Value(out), x * y);
    // out still holds the product, so the square must replace old contents.
    BigNum::Square(&out, a, stack);
    EXPECT_EQ(Value(out), x * x);
    BigNum::Multiply(&b, a, b, stack);  // in place, into either operand
    EXPECT_EQ(Value(b), x * y);
    // The multiplication before wrote to b, so a still has the value x.
    BigNum::Square(&a, a, stack);
    EXPECT_EQ(Value(a), x * x);
    // Every call must give back what it took from the stack, which all rounds share.
    EXPECT_EQ(stack.Depth(), 0u);
  }
}

TEST(BigNum, MultipliesByA64BitValueAndShifts) {
  Operands gen(4);
  for (int round = 0; round < kRounds; ++round) {
    BigNum a = gen.Any(20);
    const uint64_t factor = gen.Value64();
    // One draw in three is a whole number of words, 0 to 160 bits. The bit part is then 0, where
    // joining neighbouring words with a shift by 32 - 0 would be undefined in C++.
    const uint32_t bits = gen.Below(3) == 0 ? uint32_t(32 * gen.Below(6)) : uint32_t(gen.Below(200));
    SCOPED_TRACE("round " + std::to_string(round) + ", shift " + std::to_string(bits));
    const Integer x = Value(a);
    BigNum out;
    BigNum::MultiplyWord64(&out, a, factor);
    EXPECT_EQ(Value(out), x * Value(factor));
    BigNum::ShiftLeft(&out, a, bits);
    EXPECT_EQ(Value(out), x << bits);
    BigNum::ShiftRight(&out, a, bits);
    EXPECT_EQ(Value(out), x >> bits);
    BigNum::ShiftLeft(&a, a, bits);  // in place
    EXPECT_EQ(Value(a), x << bits);
    // a is already shifted here, so the expected product starts from x << bits.
    BigNum::MultiplyWord64(&a, a, factor);
    EXPECT_EQ(Value(a), (x << bits) * Value(factor));
  }
}

TEST(BigNum, DividesByA64BitValue) {
  Operands gen(5);
  for (int round = 0; round < kRounds; ++round) {
    BigNum a = gen.Any(30);
    uint64_t divisor = gen.Value64();
    if (divisor == 0) divisor = UINT64_MAX;
    SCOPED_TRACE("round " + std::to_string(round) + ", divisor " + std::to_string(divisor));
    const Integer x = Value(a), d = Value(divisor);
    BigNum quotient;
    // A remainder is below its divisor and so never UINT64_MAX: a remainder left unwritten cannot
    // pass.
    uint64_t remainder = ~uint64_t(0);
    ASSERT_TRUE(BigNum::DivideWord64(&quotient, &remainder, a, divisor));
    EXPECT_EQ(Value(quotient), x / d);
    EXPECT_EQ(Value(remainder), x % d);
    ASSERT_TRUE(BigNum::DivideWord64(&a, nullptr, a, divisor));  // in place, quotient only
    EXPECT_EQ(Value(a), x / d);
  }
  BigNum one;
  one.SetValue(1);
  EXPECT_FALSE(BigNum::DivideWord64(&one, nullptr, one, 0));
}

TEST(BigNum, DividesWithQuotientAndRemainder) {
  Operands gen(6);
  BigNumStack stack;
  for (int round = 0; round < 2 * kRounds; ++round) {
    // One divisor in three has at most 2 words before padding, the others up to 24.
    BigNum m = gen.NonZero(gen.Below(3) == 0 ? 2 : 24);
    BigNum a;
    switch (gen.Below(6)) {
      case 0: a = gen.Copy(m); break;                 // equal operands
      case 1: a = gen.Any(m.SignificantSize()); break;  // often below m
      default: a = gen.Any(60);
    }
    SCOPED_TRACE(Trace(round, a, m));
    const Integer x = Value(a), y = Value(m);
    BigNum quotient, remainder;
    ASSERT_TRUE(BigNum::Divide(&quotient, &remainder, a, m, stack));
    EXPECT_EQ(Value(quotient), x / y);
    EXPECT_EQ(Value(remainder), x % y);
    EXPECT_EQ(remainder.Size(), remainder.SignificantSize());  // trimmed
    EXPECT_EQ(quotient.Size(), quotient.SignificantSize());
    // One result only, written over an operand.
    BigNum a2 = a, m2 = m;
    // Works on copies, since a and m are needed again for the quotient below.
    ASSERT_TRUE(BigNum::Divide(nullptr, &a2, a2, m, stack));
    EXPECT_EQ(Value(a2), x % y);
    // The quotient replaces the divisor, so the divisor's words must not be overwritten while they
    // are still needed.
    ASSERT_TRUE(BigNum::Divide(&m2, nullptr, a, m2, stack));
    EXPECT_EQ(Value(m2), x / y);
    EXPECT_EQ(stack.Depth(), 0u);
  }
  BigNum a, zero;
  a.SetValue(12345);
  EXPECT_FALSE(BigNum::Divide(&a, nullptr, a, zero, stack));
  // A refused division must leave its output alone, even when that is also the dividend.
  EXPECT_EQ(Value(a), Value(12345));
}

TEST(BigNum, MultipliesAndPowersModulo) {
  Operands gen(7);
  BigNumStack stack;
  for (int round = 0; round < kRounds; ++round) {
    BigNum m = gen.NonZero(gen.Below(4) == 0 ? 1 : 16);
    BigNum a = gen.Any(24), b = gen.Any(24);
    BigNum e = gen.Below(6) == 0 ? gen.Make(Shape::kZero, 0) : gen.Any(3);
    if (gen.Below(8) == 0) e.SetValue(gen.Below(4));  // 0 to 3: no pair or a single pair
    // Modulo 1 every result is 0, including that of exponent 0.
    if (gen.Below(10) == 0) m.SetValue(1);
    SCOPED_TRACE(Trace(round, a, m) + ", exponent of " + std::to_string(e.SignificantSize()) + " words");
    const Integer x = Value(a), y = Value(b), n = Value(m);
    BigNum out;
    // The factors can be longer than the modulus, 24 words against 16, and are passed in
    // unreduced.
    ASSERT_TRUE(BigNum::MultiplyModulo(&out, a, b, m, stack));
    EXPECT_EQ(Value(out), x * y % n);
    ASSERT_TRUE(BigNum::PowerModulo(&out, a, e, m, stack));
    EXPECT_EQ(Value(out), PowerModuloOracle(x, Value(e), n));
    ASSERT_TRUE(BigNum::PowerModulo(&a, a, e, m, stack));  // in place
    EXPECT_EQ(Value(a), PowerModuloOracle(x, Value(e), n));
    EXPECT_EQ(stack.Depth(), 0u);
  }
  BigNum a, e, zero;
  a.SetValue(7);
  e.SetValue(3);
  EXPECT_FALSE(BigNum::PowerModulo(&a, a, e, zero, stack));
  EXPECT_FALSE(BigNum::MultiplyModulo(&a, a, e, zero, stack));
}

TEST(BigNum, RsaPublicIsThePowerOfTheBytes) {
  Operands gen(8);
  // 257 / 4 is 64 words, so the last length pairs a 256-byte modulus with a message one byte
  // longer.
  for (const size_t length : {64, 128, 256, 257}) {
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(std::to_string(length) + " bytes, round " + std::to_string(round));
      BigNum::RsaKey key;
      key.n = gen.Make(round == 0 ? Shape::kTopAllOnes : Shape::kRandom, length / 4);
      // The word at the start index is the lowest of the number, junk or not; setting its low bit
      // makes the modulus odd, as RSA moduli are.
      key.n.words[key.n.start] |= 1;
      if (round == 1) key.e.SetValue(65537);
      else if (round == 2) key.e.SetValue(3);
      else key.e = gen.Make(Shape::kRandom, 1 + gen.Below(8));
      std::vector<uint8_t> bytes(length);
      for (auto& b : bytes) b = uint8_t(gen.Word());  // at times above n: reduced first
      const Integer x(bytes.data(), bytes.size(), Integer::UNSIGNED, CryptoPP::LITTLE_ENDIAN_ORDER);
      const Integer expected = PowerModuloOracle(x, Value(key.e), Value(key.n));
      // The result overwrites the message at the same length, so the expected value is computed
      // first. With 257 bytes the last one must become 0, as the result is below the 256-byte
      // modulus.
      ASSERT_TRUE(BigNum::RsaPublic(key, bytes.data(), bytes.size()));
      EXPECT_EQ(Integer(bytes.data(), bytes.size(), Integer::UNSIGNED, CryptoPP::LITTLE_ENDIAN_ORDER), expected);
    }
  }
}

}  // namespace
