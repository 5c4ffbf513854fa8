/*
 * Checks the arithmetic and the digest checks behind chunked downloads without sending a request.
 * A part file is a run of blocks, each a 32-character hex MD5 followed by up to blockSize data
 * bytes. BuildPartRanges turns a range of the source file into byte ranges of such part files, and
 * VerifyAndStripBlocks checks what comes back and drops the headers; HexStringToMD5 reads a digest
 * from its text. With blocks of 1000 and parts of 4000, a full block takes 1032 bytes and a full
 * part 4128.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Corvanta/Crypto.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "Corvanta/Network/Transport.h"

namespace Corvanta::Streaming::Transport {
namespace {

// The buffer holds 32 digits and the terminator that the conversion to std::string relies on.
std::string Hex(const uint8_t digest[16]) {
  char text[33];
  Crypto::DigestToHex(digest, 16, text);
  return text;
}

TEST(TransportHexStringToMD5, ReadsPairsAndCountsOtherCharactersAsZero) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"0123456789abcdef0123456789ABCDEF", "0123456789abcdef0123456789abcdef"},
      {"zz23456789abcdef0123456789abcdeg", "0023456789abcdef0123456789abcde0"},
      {"ff", "ff000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t digest[16];
    // The 0x55 fill shows which bytes were written: for "ff" the 15 bytes without text must become
    // 0, not stay 0x55.
    std::memset(digest, 0x55, sizeof digest);
    HexStringToMD5(digest, c.text);
    EXPECT_EQ(Hex(digest), c.digest);
  }
  uint8_t digest[16];
  std::memset(digest, 0x55, sizeof digest);
  // A null text leaves the digest as it was, unlike a short text, which fills the rest with zeros.
  HexStringToMD5(digest, nullptr);
  EXPECT_EQ(Hex(digest), "55555555555555555555555555555555");
}

TEST(TransportVerifyAndStripBlocks, ChecksEveryBlockAndMovesTheDataToTheFront) {
  const std::string data = Network::Test::GenerateBody(2500, 1);
  // The 2500 bytes become blocks of 1000, 1000 and 500, so the text is 2500 + 3 * 32 = 2596 bytes
  // long.
  const std::string blocks = Network::Test::MakePartFiles(data, 1000, 4000).at(0);
  std::string corrupt = blocks;
  // This is the sixth data byte of the second block. The first block still matches its digest, yet
  // the call as a whole must fail.
  corrupt[32 + 1000 + 32 + 5] ^= 1;
  std::string badHeader = blocks;
  badHeader.replace(0, 32, std::string(32, 'x'));
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    size_t dataBytes;  // what stands verified at the front
  } cases[] = {
      {"whole blocks and a short last block", blocks, true, 2500},
      {"one whole block", blocks.substr(0, 1032), true, 1000},
      {"a remainder shorter than a header", blocks.substr(0, 1032 + 20), false, 0},
      {"a header that is no hex", badHeader, false, 0},
      {"a flipped byte", corrupt, false, 0},
      {"a short last block cut short", blocks.substr(0, blocks.size() - 1), false, 0},
      {"nothing", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text::String text(c.text);
    EXPECT_EQ(VerifyAndStripBlocks(text, 1000), c.ok);
    // The size stays as it was even on success: 2596 bytes remain, of which the first 2500 are
    // data and the tail is left over.
    EXPECT_EQ(text.size(), c.text.size());
    if (c.ok) {
      EXPECT_EQ(text.view().substr(0, c.dataBytes), std::string_view(data).substr(0, c.dataBytes));
    }
  }
}

TEST(TransportBuildPartRanges, CoversEveryPartTheRangeTouches) {
  // Digests cover whole blocks, so a range is widened to block borders. For offset 2500 and size
  // 1000, blocks 2 and 3 are fetched, bytes 2 * 1032 = 2064 to 4 * 1032 - 1 = 4127; skip 500 then
  // drops the data before the offset.
  const ChunkLayout layout{1000, 4000};  // a part file holds 4128 bytes
  struct Part {
    const char* url;
    int64_t first, last, skip, length;
  };
  struct Case {
    const char* name;
    int64_t fileSize, offset, size;
    std::vector<Part> parts;
  } cases[] = {
      {"two whole blocks of part 0", 100000, 2500, 1000, {{"f.0", 2064, 4127, 500, 1000}}},
      {"across parts 0 and 1", 100000, 3500, 1000, {{"f.0", 3096, 4127, 500, 500}, {"f.1", 0, 1031, 0, 500}}},
      {"the last block of a 3999-byte file", 3999, 3500, 499, {{"f.0", 3096, 4126, 500, 499}}},
      {"one byte", 100000, 4000, 1, {{"f.1", 0, 1031, 0, 1}}},
      {"three parts", 100000, 3999, 4002,
       {{"f.0", 3096, 4127, 999, 1}, {"f.1", 0, 4127, 0, 4000}, {"f.2", 0, 1031, 0, 1}}},
      {"the file's short last part", 8003, 7999, 4, {{"f.1", 3096, 4127, 999, 1}, {"f.2", 0, 34, 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PartRange> parts;
    std::string error;
    ASSERT_TRUE(BuildPartRanges("f", c.fileSize, c.offset, c.size, &layout, &parts, &error)) << error;
    ASSERT_EQ(parts.size(), c.parts.size());
    int64_t total = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(parts[i].url, c.parts[i].url);
      EXPECT_EQ(parts[i].first, c.parts[i].first);
      EXPECT_EQ(parts[i].last, c.parts[i].last);
      EXPECT_EQ(parts[i].skip, c.parts[i].skip);
      EXPECT_EQ(parts[i].length, c.parts[i].length);
      total += parts[i].length;
    }
    // The lengths have to add up to the size asked for: "three parts" gives 1 + 4000 + 1 = 4002.
    EXPECT_EQ(total, c.size);
  }
}

// A layout is outside input: one that would divide by zero or cut blocks is refused.
TEST(TransportBuildPartRanges, RefusesLayoutsAndRangesThatCannotBe) {
  struct Case {
    const char* name;
    ChunkLayout layout;
    int64_t fileSize, offset, size;
  } cases[] = {
      {"block size 0", {0, 4000}, 10000, 0, 10},
      {"part size 0", {1000, 0}, 10000, 0, 10},
      {"negative block size", {-1000, 4000}, 10000, 0, 10},
      {"parts that are no whole number of blocks", {1000, 2500}, 10000, 0, 10},
      {"a range beyond the file", {1000, 4000}, 10000, 9995, 10},
      {"a negative offset", {1000, 4000}, 10000, -1, 10},
      {"nothing to fetch", {1000, 4000}, 10000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PartRange> parts;
    std::string error;
    EXPECT_FALSE(BuildPartRanges("f", c.fileSize, c.offset, c.size, &c.layout, &parts, &error));
    EXPECT_FALSE(error.empty());
    // A refusal leaves no parts behind, so a caller cannot go on with half a plan.
    EXPECT_TRUE(parts.empty());
  }
}

}  // namespace
}  // namespace Corvanta::Streaming::Transport
