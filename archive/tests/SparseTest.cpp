// The zero-run coder's exact encodings and its decoder's limits.
#include <Corvanta/Archive/SComp.h>
#include <gtest/gtest.h>

#include "TestData.h"

using namespace ArchiveTest;

namespace {

Bytes Encode(const Bytes& input) {
  Bytes out(input.size() + 64);
  size_t size = out.size();
  System_SComp::SparseCompress(out.data(), &size, input.data(), input.size(), 0);
  out.resize(size);
  return out;
}

Bytes Header(uint32_t n) {
  return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Ones(size_t n, uint8_t first = 1) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i % 200);
  return bytes;
}

Bytes Range(const Bytes& bytes, size_t from, size_t count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

TEST(SparseCompress, FourKilobytesOfZeros) {
  Bytes zeros(4096);
  Bytes out(4096);
  size_t size = out.size();
  uint8_t checksum = 0;
  System_SComp::Step step{0x20, 0};
  ASSERT_TRUE(System_SComp::Compress(out.data(), &size, &checksum, zeros.data(), zeros.size(), 1, &step));
  Bytes expected = Concat({{0x20}, Header(4096), Bytes(31, 0x7F), {0x3F}});
  out.resize(size);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(1, checksum);

  Bytes restored(4096, 0xAA);
  size_t produced = restored.size();
  ASSERT_TRUE(System_SComp::Decompress(restored.data(), &produced, out.data(), out.size()));
  EXPECT_EQ(produced, 4096u);
  EXPECT_EQ(restored, zeros);
}

struct Case {
  const char* name;
  Bytes input;
  Bytes expected;
};

class SparseEncoding : public ::testing::TestWithParam<Case> {};

TEST_P(SparseEncoding, Exact) {
  const Case& c = GetParam();
  EXPECT_EQ(Encode(c.input), c.expected);
  // And the decoder restores it exactly.
  Bytes restored(c.input.size() + 10, 0xEE);
  size_t size = c.input.size();
  ASSERT_TRUE(System_SComp::SparseDecompress(restored.data(), &size, c.expected.data(), c.expected.size()));
  ASSERT_EQ(size, c.input.size());
  EXPECT_EQ(Range(restored, 0, size), c.input);
  EXPECT_EQ(restored[size], 0xEE) << "nothing written past the size";
}

const Bytes k129 = Ones(129);
const Bytes k130 = Ones(130);
const Bytes k300 = Ones(300);

INSTANTIATE_TEST_SUITE_P(
    Runs, SparseEncoding,
    ::testing::Values(
        Case{"Literals", {1, 2, 3, 4, 5}, Concat({Header(5), {0x84, 1, 2, 3, 4, 5}})},
        // A zero run of 3 or more followed by data; the last two bytes form the tail.
        Case{"ZerosThenTail", {0, 0, 0, 0, 0, 0, 0, 8, 9}, Concat({Header(9), {0x04, 0xFF, 8, 9}})},
        // Short zero runs stay inside the literal part.
        Case{"ShortZerosAreLiterals", {1, 0, 0, 2, 0, 3, 4}, Concat({Header(7), {0x86, 1, 0, 0, 2, 0, 3, 4}})},
        // Two trailing zeros are not a run: they become the tail's 0x7F.
        Case{"ZeroTail", {1, 2, 3, 4, 0, 0}, Concat({Header(6), {0x83, 1, 2, 3, 4, 0x7F}})},
        // Trailing zeros of 3 or more at the end of the input are a run.
        Case{"TrailingRun", {1, 0, 0, 0, 0}, Concat({Header(5), {0x80, 1, 0x01}})},
        Case{"Literal129", k129, Concat({Header(129), {0x80}, Range(k129, 0, 1), {0xFF}, Range(k129, 1, 128)})},
        Case{"Literal130", k130, Concat({Header(130), {0xFF}, Range(k130, 0, 128), {0x81}, Range(k130, 128, 2)})},
        Case{"Literal300", k300,
             Concat({Header(300), {0xFF}, Range(k300, 0, 128), {0xFF}, Range(k300, 128, 128), {0xAB},
                     Range(k300, 256, 44)})},
        Case{"Zeros131", Concat({Bytes(131, 0), {7}}), Concat({Header(132), {0x00, 0x7D, 0xFF, 7}})},
        Case{"Zeros133", Concat({Bytes(133, 0), {7}}), Concat({Header(134), {0x00, 0x7F, 0xFF, 7}})},
        Case{"Zeros134", Concat({Bytes(134, 0), {7}}), Concat({Header(135), {0x7F, 0x01, 0xFF, 7}})},
        Case{"Zeros130", Concat({Bytes(130, 0), {7}}), Concat({Header(131), {0x7F, 0xFF, 7}})}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SparseCompress, RejectsWhenTheCapacityIsReached) {
  Bytes input = Ones(100);
  Bytes out(200, 0xCC);
  for (size_t capacity : {0, 4, 5, 50, 105}) {
    size_t size = capacity;
    System_SComp::SparseCompress(out.data(), &size, input.data(), input.size(), 0);
    EXPECT_EQ(size, capacity) << capacity;
    if (capacity < 5) {
      EXPECT_EQ(out[0], 0xCC) << "nothing written below 5 bytes of room";
    }
  }
  EXPECT_EQ(out[105], 0xCC) << "nothing past the capacity";
  size_t size = 106;
  System_SComp::SparseCompress(out.data(), &size, input.data(), input.size(), 0);
  EXPECT_EQ(size, 105u);
}

TEST(SparseDecompress, ClipsTheLastRunToTheSize) {
  // 0xFF promises 128 literal bytes; only two follow and only two are missing.
  Bytes stream = Concat({Header(5), {0x00, 0xFF, 5, 6}});
  Bytes out(5, 0xEE);
  size_t size = out.size();
  ASSERT_TRUE(System_SComp::SparseDecompress(out.data(), &size, stream.data(), stream.size()));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(out, (Bytes{0, 0, 0, 5, 6}));
}

TEST(SparseDecompress, Failures) {
  Bytes out(64, 0xEE);
  size_t size = 64;
  // Fewer than 5 bytes.
  Bytes three = {0, 0, 0};
  EXPECT_FALSE(System_SComp::SparseDecompress(out.data(), &size, three.data(), three.size()));
  // A size above the capacity.
  Bytes big = Concat({Header(65), {0x7F}});
  size = 64;
  EXPECT_FALSE(System_SComp::SparseDecompress(out.data(), &size, big.data(), big.size()));
  EXPECT_EQ(out[0], 0xEE);
  // A stream that ends before its size: the bytes written are reported, and it fails.
  Bytes shortStream = Concat({Header(40), {0x84, 1, 2, 3, 4, 5, 0x02}});
  size = 64;
  EXPECT_FALSE(System_SComp::SparseDecompress(out.data(), &size, shortStream.data(), shortStream.size()));
  EXPECT_EQ(size, 10u);
  // Literal run cut short by the end of the input.
  Bytes cut = Concat({Header(10), {0x89, 1, 2, 3}});
  std::fill(out.begin(), out.end(), 0xEE);
  size = 64;
  EXPECT_FALSE(System_SComp::SparseDecompress(out.data(), &size, cut.data(), cut.size()));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(out[3], 0xEE) << "no byte beyond the input copied";
}

TEST(SparseDecompress, ThroughDecompressAShortStreamFails) {
  // The block claims 100 bytes but describes only 3.
  Bytes block = Concat({{0x20}, Header(100), {0x82, 1, 2, 3}});
  Bytes out(100);
  size_t size = out.size();
  EXPECT_FALSE(System_SComp::Decompress(out.data(), &size, block.data(), block.size()));
}

}  // namespace
