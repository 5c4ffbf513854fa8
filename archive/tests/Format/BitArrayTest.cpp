// Bit arrays: fields across byte boundaries, every width at every offset, and the array's end.
#include <gtest/gtest.h>

#include <random>

#include "Format/BitArray.h"

using namespace Corvanta::Varko;

namespace {

BitArray Filled(uint64_t bits, uint8_t fill) {
  BitArray array;
  // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
  // function that returns an array.
  EXPECT_TRUE(array.Reset(bits, fill));
  return array;
}

TEST(FormatBitArray, AFieldSpansBytesLowBitsFirst) {
  BitArray array = Filled(16, 0);
  // Bits 6 and 7 of byte 0 take the value's low bits 11, and the remaining 101 goes to bits 0 to 2
  // of byte 1.
  ASSERT_TRUE(SetBitsValue(&array, 6, 5, 0b10111));
  EXPECT_EQ(array.bytes[0], 0b11000000) << "the low 2 bits in the top of the first byte";
  EXPECT_EQ(array.bytes[1], 0b00000101);
  // The 0xEE fill has bits set above the field's width, so the exact comparison below also proves
  // that the unused high bits of the output byte are cleared.
  uint8_t out[2] = {0xEE, 0xEE};
  ASSERT_TRUE(GetBits(array, 6, 5, out, 1));
  EXPECT_EQ(out[0], 0b10111);
  // Thirteen bits come out as a whole byte and 5 bits in the low bits of the next.
  BitArray wide = Filled(40, 0xFF);
  ASSERT_TRUE(GetBits(wide, 3, 13, out, 2));
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x1F);
  EXPECT_FALSE(GetBits(wide, 3, 13, out, 1)) << "too little room";
}

TEST(FormatBitArray, EveryWidthAtEveryOffsetLeavesItsNeighbours) {
  std::mt19937_64 random(5);
  for (uint32_t width = 0; width <= 64; ++width) {
    for (uint64_t offset = 0; offset < 16; ++offset) {
      SCOPED_TRACE(testing::Message() << width << " bits at " << offset);
      // The 16 extra bits keep neighbours behind the field even at the greatest offset, so a write
      // that runs too far is seen.
      BitArray array = Filled(offset + width + 16, 0xA5);
      const BitArray before = array;
      // Width 0 is handled apart because shifting a 64-bit number by 64 is undefined; the next
      // line avoids the same shift at width 64.
      const uint64_t value = width ? random() >> (64 - width) : 0;
      ASSERT_TRUE(SetBitsValue(&array, offset, width, value | (width < 64 ? ~uint64_t{0} << width : 0)))
          << "bits above the width are not stored";
      // Starting from the complement shows that the read really stores its result, even at width
      // 0, where it must store zero.
      uint64_t back = ~value;
      ASSERT_TRUE(GetBitsValue(array, offset, width, &back));
      EXPECT_EQ(back, value);
      // The byte form agrees with the number, and every bit outside the field is as it was.
      uint8_t bytes[8] = {};
      ASSERT_TRUE(GetBits(array, offset, width, bytes, sizeof bytes));
      for (uint32_t b = 0; b < width; ++b) EXPECT_EQ((bytes[b / 8] >> (b % 8)) & 1, (value >> b) & 1);
      for (uint64_t bit = 0; bit < array.bitCount; ++bit) {
        if (bit >= offset && bit < offset + width) continue;
        EXPECT_EQ((array.bytes[bit / 8] >> (bit % 8)) & 1, (before.bytes[bit / 8] >> (bit % 8)) & 1) << bit;
      }
      // 0x5A is the complement of 0xA5, so the bits read back from the copy must come from the
      // byte form and cannot be left over from an equal fill.
      BitArray copy = Filled(array.bitCount, 0x5A);
      ASSERT_TRUE(SetBits(&copy, offset, width, bytes, sizeof bytes));
      ASSERT_TRUE(GetBitsValue(copy, offset, width, &back));
      EXPECT_EQ(back, value);
    }
  }
}

TEST(FormatBitArray, NoFieldPassesTheEnd) {
  struct Case {
    const char* name;
    uint64_t index;
    uint32_t count;
    bool fits;
  } cases[] = {
      {"a field ending at the last bit", 11, 5, true},
      {"one bit further", 12, 5, false},
      {"an empty field at the end", 16, 0, true},
      {"an empty field past the end", 17, 0, false},
      {"an index that wraps", ~uint64_t{0} - 1, 4, false},
      {"a value wider than 64 bits", 0, 65, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitArray array = Filled(16, 0x33);
    uint64_t value = 0;
    uint8_t bytes[16] = {};
    EXPECT_EQ(GetBitsValue(array, c.index, c.count, &value), c.fits);
    EXPECT_EQ(SetBitsValue(&array, c.index, c.count, ~uint64_t{0}), c.fits);
    if (!c.fits) {
      EXPECT_EQ(array.bytes, std::vector<uint8_t>(2, 0x33)) << "a refused field changes nothing";
    }
    // The 16 source bytes are enough even for the 65-bit case, so a refusal here comes from the
    // field's place in the array and not from a short source.
    EXPECT_EQ(SetBits(&array, c.index, c.count, bytes, sizeof bytes), c.fits && c.count <= 64);
  }
  // An array that was never reset has no bits: reading one must fail, while an empty field at
  // index 0 succeeds even with no output room.
  BitArray empty;
  uint8_t byte = 0;
  EXPECT_FALSE(GetBits(empty, 0, 1, &byte, 1));
  EXPECT_TRUE(GetBits(empty, 0, 0, &byte, 0));
}

}  // namespace
