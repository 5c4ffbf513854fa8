// FNV-1a and lookup3: published values, the folding rules, and that lookup3 is the same for every
// alignment and reads nothing past the last byte.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Hash.h"
#include "Hash/GuardPage.h"

namespace {

using namespace Corvanta::Hash;

struct Fnv32Case {
  const char* text;
  uint32_t hash;
};

TEST(HashFnv1a, Fnv1a32MatchesPublishedValues) {
  const Fnv32Case cases[] = {
      {"", 0x811C9DC5u}, {"a", 0xE40C292Cu}, {"b", 0xE70C2DE5u}, {"c", 0xE60C2C52u}, {"foobar", 0xBF9CF968u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Fnv1a32(c.text), c.hash);
    EXPECT_EQ(Fnv1a32Buffer(c.text, std::strlen(c.text)), c.hash);
  }
  EXPECT_EQ(Fnv1a32(nullptr), 0x811C9DC5u);
  EXPECT_EQ(Fnv1a32Upper(nullptr), 0x811C9DC5u);
  EXPECT_EQ(Fnv1a32Upper(""), 0x811C9DC5u);
  EXPECT_EQ(Fnv1a32Buffer(nullptr, 0), 0x811C9DC5u);
}

TEST(HashFnv1a, Fnv1a64UpperFoldsBeforeHashing) {
  EXPECT_EQ(Fnv1a64Upper(nullptr), 0xCBF29CE484222325ull);
  EXPECT_EQ(Fnv1a64Upper(""), 0xCBF29CE484222325ull);
  EXPECT_EQ(Fnv1a64UpperBuffer(nullptr, 0), 0xCBF29CE484222325ull);
  // FNV-1a 64 of "FOOBAR" and of "A": a lower-case input must hash as its capitals.
  EXPECT_EQ(Fnv1a64Upper("FOOBAR"), 0xED91FADFA4BBF528ull);
  EXPECT_EQ(Fnv1a64Upper("fooBar"), 0xED91FADFA4BBF528ull);
  EXPECT_EQ(Fnv1a64Upper("a"), 0xAF63FC4C860222ECull);
  EXPECT_EQ(Fnv1a64UpperBuffer("a\0b", 3), Fnv1a64UpperBuffer("A\0B", 3));  // counts bytes, not text
  EXPECT_NE(Fnv1a64UpperBuffer("a\0b", 3), Fnv1a64Upper("a"));
}

TEST(HashFnv1a, UpperEqualsHashOfCapitalsAndLeavesHighBytes) {
  struct Case {
    const char* text;
    const char* capitals;
  };
  const Case cases[] = {
      {"foobar", "FOOBAR"},
      {"Data/Sound/intro.ogg", "DATA/SOUND/INTRO.OGG"},
      {"az@[`{~", "AZ@[`{~"},       // only a-z move
      {"\xE9t\xE9", "\xE9T\xE9"},   // Latin-1 e-acute stays as it is
      {"\xFF\x80x", "\xFF\x80X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capitals);
    EXPECT_EQ(Fnv1a32Upper(c.text), Fnv1a32(c.capitals));
    EXPECT_EQ(Fnv1a64Upper(c.text), Fnv1a64Upper(c.capitals));
  }
  // Folding 0xE9 to 0xC9 (a Latin-1 toupper) would change the value.
  EXPECT_NE(Fnv1a32Upper("\xE9"), Fnv1a32("\xC9"));
  EXPECT_EQ(Fnv1a32Upper("\xE9"), Fnv1a32("\xE9"));
  // Every byte value: folding is ASCII a-z only.
  for (int b = 1; b < 256; ++b) {
    const char text[2] = {static_cast<char>(b), 0};
    const char folded[2] = {static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b), 0};
    ASSERT_EQ(Fnv1a32Upper(text), Fnv1a32(folded)) << b;
  }
}

TEST(HashFnv1a, BufferMatchesTextForEveryRemainder) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  for (size_t n = 0; n <= text.size(); ++n) {
    const std::string prefix = text.substr(0, n);
    ASSERT_EQ(Fnv1a32Buffer(prefix.data(), n), Fnv1a32(prefix.c_str())) << n;
  }
}

struct JenkinsCase {
  const char* text;
  uint32_t pcIn, pbIn;
  uint32_t c, b;
};

// Values printed by the driver published with lookup3, and the seeding rule for empty input.
TEST(HashJenkins, MatchesPublishedDriverValues) {
  const char* four = "Four score and seven years ago";
  const JenkinsCase cases[] = {
      {"", 0, 0, 0xDEADBEEFu, 0xDEADBEEFu},
      {"", 0, 0xDEADBEEFu, 0xBD5B7DDEu, 0xDEADBEEFu},
      {"", 0xDEADBEEFu, 0xDEADBEEFu, 0x9C093CCDu, 0xBD5B7DDEu},
      {"", 2, 1, 0xDEADBEEFu + 3, 0xDEADBEEFu + 2},
      {four, 0, 0, 0x17770551u, 0xCE7226E6u},
      {four, 0, 1, 0xE3607CAEu, 0xBD371DE4u},
      {four, 1, 0, 0xCD628161u, 0x6CBEA4B3u},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << t.text << "\" " << t.pcIn << ' ' << t.pbIn);
    uint32_t c = t.pcIn, b = t.pbIn;
    Jenkins(t.text, std::strlen(t.text), &c, &b);
    EXPECT_EQ(c, t.c);
    EXPECT_EQ(b, t.b);
  }
}

// Lengths around the 12-byte groups with the archive's seeds (2, 1): a multiple of 12 ends with the
// last group going through the final step. Values from an independent model of the published code
// that reproduces the driver values above.
TEST(HashJenkins, GroupBoundaries) {
  const char* name = "(LISTFILE)\\DATA\\SOUND\\INTRO.OGG";
  struct Case {
    size_t length;
    uint32_t c, b;
  };
  const Case cases[] = {
      {1, 0xDF9462F6u, 0xCA764F08u},  {11, 0x377D3213u, 0x85D45C86u}, {12, 0xF2C1C09Fu, 0x13B67AADu},
      {13, 0xF0AB0812u, 0x51799777u}, {24, 0xF0D048A6u, 0x732D4DE5u}, {25, 0x0FD5BA5Au, 0x2E6E3136u},
  };
  for (const auto& t : cases) {
    uint32_t c = 2, b = 1;
    Jenkins(name, t.length, &c, &b);
    EXPECT_EQ(c, t.c) << t.length;
    EXPECT_EQ(b, t.b) << t.length;
  }
}

TEST(HashJenkins, SameResultForEveryAlignment) {
  std::vector<uint8_t> source(100);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + 11);
  alignas(16) uint8_t shifted[128];
  for (size_t n = 0; n <= source.size(); ++n) {
    uint32_t c0 = 2, b0 = 1;
    Jenkins(source.data(), n, &c0, &b0);
    for (size_t offset = 0; offset < 8; ++offset) {
      std::memset(shifted, 0xA5, sizeof shifted);
      std::memcpy(shifted + offset, source.data(), n);
      uint32_t c = 2, b = 1;
      Jenkins(shifted + offset, n, &c, &b);
      ASSERT_EQ(c, c0) << "length " << n << " offset " << offset;
      ASSERT_EQ(b, b0) << "length " << n << " offset " << offset;
    }
  }
}

// Input that ends where an inaccessible page begins: any read past the last byte faults.
TEST(HashJenkins, ReadsNothingPastTheEnd) {
  GuardPage guard;
  ASSERT_TRUE(guard.Ready());
  std::vector<uint8_t> source(200);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i ^ 0x5C);
  for (size_t n = 0; n <= source.size(); ++n) {
    uint32_t c0 = 0, b0 = 0;
    Jenkins(source.data(), n, &c0, &b0);
    uint32_t c = 0, b = 0;
    Jenkins(guard.Place(source.data(), n), n, &c, &b);
    ASSERT_EQ(c, c0) << n;
    ASSERT_EQ(b, b0) << n;
    ASSERT_EQ(Fnv1a32Buffer(guard.Place(source.data(), n), n), Fnv1a32Buffer(source.data(), n)) << n;
    ASSERT_EQ(Fnv1a64UpperBuffer(guard.Place(source.data(), n), n), Fnv1a64UpperBuffer(source.data(), n)) << n;
  }
}

}  // namespace
