// The front end's choices and its failures: masks, sizes, ties, truncated streams.
#include <Corvanta/Error.h>
#include <Corvanta/Archive/SComp.h>
#include <gtest/gtest.h>

#include "TestData.h"

using namespace ArchiveTest;
using System_SComp::Step;

namespace {

// What one Compress call gave back: its answer, the output cut to the size it reported, and the
// flag it set in `checksum`.
struct Compressed {
  bool ok;
  Bytes bytes;
  uint8_t checksum;
};

// Runs Compress into a separate buffer of the input's own length, the least it accepts:
// OutputSmallerThanInputIsRefused shows that one byte less fails. `size` goes in as the room
// available and comes back as the length produced.
Compressed CompressWith(const Bytes& input, std::vector<Step> steps) {
  // The flag starts at 9, which no test expects, so a call that never sets it is noticed.
  Compressed result{false, Bytes(input.size()), 9};
  size_t size = input.size();
  result.ok = System_SComp::Compress(result.bytes.data(), &size, &result.checksum, input.data(), input.size(),
                                     steps.size(), steps.data());
  result.bytes.resize(size);
  return result;
}

TEST(SCompCompress, NoStepsCopies) {
  Bytes input = Make(Kind::Text, 1000);
  Compressed result = CompressWith(input, {});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.bytes, input);
  // A block left as it was reports 1; one coded by zlib alone reports 0, see
  // InPlaceMatchesOutOfPlace.
  EXPECT_EQ(1, result.checksum);
}

TEST(SCompCompress, UnrecognisedMasksFail) {
  Bytes input = Make(Kind::Zeros, 4096);
  // 0x32 consists only of bits that valid masks use (0x20 | 0x12), so testing bits one by one
  // would let it through; the mask has to match as a whole.
  for (uint8_t mask : {0x05, 0x00, 0x40, 0x32}) {
    Corvanta::Error::SetLastError(0);
    // The fill byte reveals a write: had the zlib step's result been kept before the bad mask was
    // noticed, out[0] would be 0x02.
    Bytes out(input.size(), 0xCC);
    size_t size = out.size();
    uint8_t checksum;
    // The unknown mask comes after a valid one: the call still fails and leaves the output alone.
    Step steps[] = {{0x02, 0}, {mask, 0}};
    EXPECT_FALSE(System_SComp::Compress(out.data(), &size, &checksum, input.data(), input.size(), 2, steps));
    LastRecord record = Newest();
    EXPECT_EQ(record.code, mask);
    EXPECT_EQ(record.category, 4u);
    EXPECT_EQ(record.text, "System_SComp::Compress - Unrecognized Compression Type");
    EXPECT_EQ(Corvanta::Error::GetLastError(), mask);
    EXPECT_EQ(out[0], 0xCC);
  }
}

TEST(SCompCompress, DclIsNeverChosen) {
  // Zeros shrink with nearly any coder, so output equal to the input means that the 0x08 step
  // contributed nothing.
  Bytes input = Make(Kind::Zeros, 4096);
  Compressed result = CompressWith(input, {{0x08, 0}});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.bytes, input);
  // With 0x08 on both sides of the sparse step, the step must neither block a later result nor
  // replace an earlier one.
  result = CompressWith(input, {{0x08, 0}, {0x20, 0}, {0x08, 0}});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.bytes[0], 0x20);
}

TEST(SCompCompress, SmallestWinsAndLaterStepsWinTies) {
  // Find a block on which zlib and LZMA produce the same size.
  for (size_t n = 200; n < 6000; n += 7) {
    // The seed follows n, so each size also tries a different text.
    Bytes input = Make(Kind::Text, n, static_cast<uint32_t>(n));
    Bytes scratch(n);
    // The mask byte takes one place, so a payload must stay below n - 1 to gain anything: for n =
    // 200, a payload of 199 plus the mask is 200 bytes, no smaller than the input.
    size_t zlibSize = n - 1, lzmaSize = n - 1;
    System_SComp::ZlibCompress(scratch.data(), &zlibSize, input.data(), n, 0);
    System_SComp::LzmaMemoryCompress(scratch.data(), &lzmaSize, input.data(), n, 0);
    if (zlibSize != lzmaSize || zlibSize >= n - 1) continue;
    // At equal sizes only the order can decide, so swapping the steps must swap the mask in the
    // first byte.
    Compressed forward = CompressWith(input, {{0x02, 0}, {0x12, 0}});
    Compressed backward = CompressWith(input, {{0x12, 0}, {0x02, 0}});
    ASSERT_TRUE(forward.ok && backward.ok);
    EXPECT_EQ(forward.bytes[0], 0x12);
    EXPECT_EQ(backward.bytes[0], 0x02);
    EXPECT_EQ(forward.bytes.size(), zlibSize + 1);
    EXPECT_EQ(backward.bytes.size(), zlibSize + 1);
    return;
  }
  // Reached only when no size gave a tie; the test then fails instead of passing without having
  // compared anything.
  FAIL() << "no block with equal zlib and LZMA sizes found";
}

TEST(SCompCompress, PicksTheSmallestResult) {
  Bytes input = Make(Kind::Runs, 8192);
  size_t best = SIZE_MAX;
  uint8_t bestMask = 0;
  for (uint8_t mask : {0x02, 0x10, 0x12, 0x20, 0x22, 0x30}) {
    Compressed single = CompressWith(input, {{mask, 0}});
    ASSERT_TRUE(single.ok);
    // The `<=` hands a tie to the later mask, the rule the previous test establishes. The masks
    // must therefore stand in the same order here and in the combined call below, or the expected
    // mask could differ.
    if (single.bytes.size() <= best) {
      best = single.bytes.size();
      bestMask = single.bytes[0];
    }
  }
  Compressed all = CompressWith(input, {{0x02, 0}, {0x10, 0}, {0x12, 0}, {0x20, 0}, {0x22, 0}, {0x30, 0}});
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.bytes.size(), best);
  EXPECT_EQ(all.bytes[0], bestMask);
}

// Source and destination are the same buffer here, so output written before the input has been
// fully used would make the bytes differ from the separate run.
TEST(SCompCompress, InPlaceMatchesOutOfPlace) {
  Bytes input = Make(Kind::Text, 4096);
  Compressed separate = CompressWith(input, {{0x02, 0}});
  Bytes buffer = input;
  size_t size = buffer.size();
  uint8_t checksum;
  Step step{0x02, 0};
  ASSERT_TRUE(System_SComp::Compress(buffer.data(), &size, &checksum, buffer.data(), buffer.size(), 1, &step));
  buffer.resize(size);
  EXPECT_EQ(buffer, separate.bytes);
  EXPECT_EQ(0, checksum);
}

// A step's second field selects the zlib level: 1 packs tightest, 2 loosest, and 0 lies between.
// Level 0 may equal level 1 on some data, hence the one comparison that allows equality.
TEST(SCompCompress, ZlibLevelsDiffer) {
  Bytes input = Make(Kind::Text, 65536);
  Compressed best = CompressWith(input, {{0x02, 1}});
  Compressed fast = CompressWith(input, {{0x02, 2}});
  Compressed normal = CompressWith(input, {{0x02, 0}});
  EXPECT_LT(best.bytes.size(), fast.bytes.size());
  EXPECT_LE(best.bytes.size(), normal.bytes.size());
  EXPECT_LT(normal.bytes.size(), fast.bytes.size());
}

// 100 zeros would pack into far less than 99 bytes, yet the call is refused up front: a block that
// no step shrinks is stored whole and needs the full input length.
TEST(SCompCompress, OutputSmallerThanInputIsRefused) {
  Bytes input = Make(Kind::Zeros, 100);
  Bytes out(99);
  size_t size = out.size();
  uint8_t checksum;
  Step step{0x20, 0};
  EXPECT_FALSE(System_SComp::Compress(out.data(), &size, &checksum, input.data(), input.size(), 1, &step));
  EXPECT_EQ(Newest().code, 87u);
}

// The three numbers in the text are the output size, the input size and the first byte in decimal.
// With no input the last is 0 although the buffer starts with 0x20, so that byte is not looked at.
// Six bytes for an output of four are refused as well, since a block is never longer than what it
// expands to.
TEST(SCompDecompress, SizeErrors) {
  Bytes block = {0x20, 0, 0, 0, 4, 0x01};
  Bytes out(8);
  size_t size = 4;
  EXPECT_FALSE(System_SComp::Decompress(out.data(), &size, block.data(), 0));
  LastRecord record = Newest();
  EXPECT_EQ(record.code, 87u);
  EXPECT_EQ(record.category, 4u);
  EXPECT_EQ(record.text, "Decompress - size error 4 0 0");
  EXPECT_EQ(Corvanta::Error::GetLastError(), 87u);

  size = 4;
  EXPECT_FALSE(System_SComp::Decompress(out.data(), &size, block.data(), block.size()));
  EXPECT_EQ(Newest().text, "Decompress - size error 4 6 32");

  // An empty block expands to nothing.
  size = 0;
  EXPECT_TRUE(System_SComp::Decompress(out.data(), &size, block.data(), 0));
  EXPECT_EQ(size, 0u);
}

// Four bytes for an output of 16 mark the block as compressed, so its first byte is taken as a
// mask. Were both sizes equal, the block would simply be copied, as in the next test.
TEST(SCompDecompress, UnrecognisedMask) {
  for (uint8_t mask : {0x40, 0x00, 0x01, 0xFF}) {
    Bytes block = {mask, 1, 2, 3};
    Bytes out(16);
    size_t size = out.size();
    EXPECT_FALSE(System_SComp::Decompress(out.data(), &size, block.data(), block.size()));
    LastRecord record = Newest();
    EXPECT_EQ(record.code, mask);
    EXPECT_EQ(record.category, 4u);
    EXPECT_EQ(record.text, "System_SComp::Decompress - Unrecognized Compression Type");
  }
}

// Equal sizes alone mark a stored block. It carries no mask, so its random first byte must not be
// interpreted.
TEST(SCompDecompress, StoredBlockIsCopied) {
  Bytes input = Make(Kind::Random, 777);
  Bytes out(777);
  size_t size = out.size();
  ASSERT_TRUE(System_SComp::Decompress(out.data(), &size, input.data(), input.size()));
  EXPECT_EQ(size, 777u);
  EXPECT_EQ(out, input);
}

// The mask is known, so the failure comes from the decoder itself and is reported by the return
// value alone, unlike size errors and unknown masks, which push a record.
TEST(SCompDecompress, ShortSparseOfThreeBytesFails) {
  Bytes block = {0x20, 0, 0, 0};  // mask + 3 sparse bytes
  Bytes out(16);
  size_t size = out.size();
  int32_t before = NewestIndex();
  EXPECT_FALSE(System_SComp::Decompress(out.data(), &size, block.data(), block.size()));
  EXPECT_EQ(NewestIndex(), before) << "a failing decoder adds no record";
}

class SCompTruncated : public ::testing::TestWithParam<uint8_t> {};

TEST_P(SCompTruncated, StreamFails) {
  uint8_t mask = GetParam();
  // The data is chosen to shrink under the mask's coder; otherwise the block would be stored
  // without a mask and the check of its first byte below would stop the test.
  Bytes input = Make((mask & 0x20) ? Kind::Runs : Kind::Text, 16384, mask);
  Compressed result = CompressWith(input, {{mask, 0}});
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.bytes[0], mask);
  // Cut at several points; never a success claiming the full size.
  for (size_t keep : {size_t{2}, result.bytes.size() / 4, result.bytes.size() / 2, result.bytes.size() - 8}) {
    Bytes cut(result.bytes.begin(), result.bytes.begin() + keep);
    Bytes out(input.size());
    size_t size = out.size();
    bool ok = System_SComp::Decompress(out.data(), &size, cut.data(), cut.size());
    // The second check includes this one; when this fails too, the cut stream was even passed off
    // as complete.
    EXPECT_FALSE(ok && size == input.size()) << "kept " << keep;
    EXPECT_FALSE(ok) << "kept " << keep;
  }
}

// 0x08 is left out because Compress never produces a block with that mask, so there would be
// nothing to cut.
INSTANTIATE_TEST_SUITE_P(Codecs, SCompTruncated, ::testing::Values(0x02, 0x10, 0x12, 0x20, 0x22, 0x30),
                         [](const ::testing::TestParamInfo<uint8_t>& info) { return MaskName(info.param); });

}  // namespace
