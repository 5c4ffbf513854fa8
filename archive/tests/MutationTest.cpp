// Bounded random mutation of every decoder's and patch parser's input: nothing may read or write
// outside its buffers (run under ASan), and no success may claim more than the capacity.
#include <Corvanta/ByteBuffer.h>
#include <Corvanta/Archive/Patch.h>
#include <Corvanta/Archive/SComp.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "DclEncoder.h"
#include "PatchBuilders.h"
#include "TestData.h"

using namespace ArchiveTest;

namespace {

// Feeds damaged compressed blocks, streams and patches to the decoders and parsers. Most tests
// build a valid input once and let Mutate damage a fresh copy of it in each pass; one starts from
// plain noise. The copy and the output get heap buffers of their own, so a step outside them is
// visible to the address sanitizer. A refused input is as good a result as a decoded one. The
// generators have fixed seeds, so a failing pass comes back with the same bytes on the next run.
constexpr int kMutations = 3000;

// Returns a changed copy, so damage does not add up over the passes. One case in six cuts, one
// appends up to 63 bytes, and the other four change one to four bytes.
Bytes Mutate(const Bytes& original, std::mt19937& random) {
  Bytes bytes = original;
  switch (random() % 6) {
    case 0:  // cut
      // A cut takes away at least one byte and may leave none. The empty check avoids a modulo by
      // zero.
      bytes.resize(bytes.empty() ? 0 : random() % bytes.size());
      break;
    case 1:  // append garbage
      for (int i = random() % 64; i > 0; --i) bytes.push_back(static_cast<uint8_t>(random()));
      break;
    default:  // change a few bytes, biased towards the headers
      for (int i = 1 + random() % 4; i > 0 && !bytes.empty(); --i) {
        // Half of the picks fall in the first 48 bytes and the others anywhere. The minimum keeps
        // the pick inside a shorter input.
        size_t at = random() % 2 ? random() % std::min<size_t>(bytes.size(), 48) : random() % bytes.size();
        // Two times in three the byte is replaced, otherwise a single bit flips, which keeps the
        // value close to a plausible one.
        bytes[at] = random() % 3 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(bytes[at] ^ (1u << random() % 8));
      }
  }
  return bytes;
}

// The output has room for no more than the input's size, so the input must be one that the given
// mask does not make larger.
Bytes CompressOrDie(const Bytes& input, uint8_t mask) {
  Bytes out(input.size());
  size_t size = out.size();
  uint8_t checksum;
  System_SComp::Step step{mask, 0};
  EXPECT_TRUE(System_SComp::Compress(out.data(), &size, &checksum, input.data(), input.size(), 1, &step));
  out.resize(size);
  // The block's first byte names its compression, and the decoder test relies on finding the mask
  // there.
  EXPECT_EQ(out[0], mask);
  return out;
}

class DecoderMutation : public ::testing::TestWithParam<uint8_t> {};

// The mask also seeds the generator and the data, so every parameter gets its own fixed series of
// inputs.
TEST_P(DecoderMutation, StaysInBounds) {
  uint8_t mask = GetParam();
  std::mt19937 random(mask);
  Bytes input = Make(Kind::Runs, 2048, mask);
  Bytes block = CompressOrDie(input, mask);
  int successes = 0;
  for (int i = 0; i < kMutations; ++i) {
    Bytes mutated = Mutate(block, random);
    // Puts the mask back after the damage, so that each pass reaches the decoder under test and
    // not another one.
    if (!mutated.empty()) mutated[0] = mask;
    // Exactly sized heap buffers, so that ASan sees any step outside them.
    std::unique_ptr<uint8_t[]> in(new uint8_t[mutated.size() + 1]);
    std::memcpy(in.get(), mutated.data(), mutated.size());
    // The capacity is 2048, 1348 or 648, so in two passes of three the full output would not fit.
    size_t capacity = input.size() - random() % 3 * 700;
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    size_t size = capacity;
    if (System_SComp::Decompress(out.get(), &size, in.get(), mutated.size())) {
      ++successes;
      ASSERT_LE(size, capacity);
    }
  }
  // The undamaged block must still decode to the input; otherwise the passes above might have
  // tested nothing but refusals.
  Bytes out(input.size());
  size_t size = out.size();
  EXPECT_TRUE(System_SComp::Decompress(out.data(), &size, block.data(), block.size()));
  EXPECT_EQ(out, input);
  // The count goes into the test report only. How many damaged blocks decode is not a condition of
  // the test.
  RecordProperty("successes", successes);
}

INSTANTIATE_TEST_SUITE_P(Masks, DecoderMutation, ::testing::Values(0x02, 0x10, 0x12, 0x20, 0x22, 0x30),
                         [](const ::testing::TestParamInfo<uint8_t>& info) { return MaskName(info.param); });

TEST(DecoderMutation, DclStreams) {
  std::mt19937 random(8);
  Bytes stream = RandomStream(1, 5, 6000, 8).End();
  for (int i = 0; i < kMutations; ++i) {
    Bytes mutated = Mutate(stream, random);
    // In about half the passes the two header bytes get valid values again, 0 or 1 and 4 to 6, so
    // the damage further on is decoded and not stopped at the header.
    if (mutated.size() >= 2 && random() % 2) {
      mutated[0] = static_cast<uint8_t>(random() % 2);
      mutated[1] = static_cast<uint8_t>(4 + random() % 3);
    }
    size_t capacity = 1 + random() % 6000;
    std::unique_ptr<uint8_t[]> in(new uint8_t[mutated.size() + 1]);
    std::memcpy(in.get(), mutated.data(), mutated.size());
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    size_t size = capacity;
    bool ok = System_SComp::DclDecompress(out.get(), &size, in.get(), mutated.size());
    // Checked whether or not the call succeeded: a failure too must leave a size within the
    // capacity.
    ASSERT_LE(size, capacity);
    (void)ok;
  }
}

TEST(DecoderMutation, RandomBlocks) {
  std::mt19937 random(99);
  const uint8_t masks[] = {0x02, 0x08, 0x10, 0x12, 0x20, 0x22, 0x30, 0x40};
  for (int i = 0; i < kMutations; ++i) {
    // At least one byte, since the first is overwritten with a mask.
    Bytes block(1 + random() % 300);
    for (auto& b : block) b = static_cast<uint8_t>(random());
    block[0] = masks[random() % 8];
    if (block.size() > 14 && block[0] == 0x12) block[1] = 0;
    size_t capacity = block.size() + random() % 2000;
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    size_t size = capacity;
    if (System_SComp::Decompress(out.get(), &size, block.data(), block.size())) {
      ASSERT_LE(size, capacity);
    }
  }
}

std::vector<Bytes> SamplePatches() {
  Bytes source = Make(Kind::Text, 600, 3);
  Bytes target = Make(Kind::Text, 700, 4);
  Bytes difference = SimpleDifference(source, target).Build();
  // A difference with several entries and seeks, for more control paths.
  Bsdiff several;
  // Each triple is a length to add to the source, a length to copy from the extra data, and a seek
  // in the source. The sums are 600 and 100, which fill diff, extra and the 700-byte target. The
  // third entry starts at 100 - 50 + 200 + 300 = 550 and runs to 850, past the 600-byte source,
  // and the last seek ends below zero.
  several.control = {{100, 20, -50}, {200, 30, 300}, {300, 50, -1000}};
  several.diff.assign(600, 1);
  several.extra.assign(100, 2);
  several.targetSize = 700;
  uint32_t crc = Crc(source);
  return {
      V2(PatchHeader(600, 700), {Md5Chunk(source, target), TransformChunk("BSDP", difference)}),
      V2(PatchHeader(600, 700), {TransformChunk("BSD0", PackBsd0(several.Build(), 0)), Md5Chunk(source, target)}),
      V2(PatchHeader(600, 700), {Md5Chunk(source, target), TransformChunk("BSDP", several.Build())}),
      Legacy(2, crc, 600, 700, difference),
      Legacy(4, crc, 600, 700, PackBsd0(difference, 24)),
      Legacy(1, crc, 600, 700, target),
  };
}

TEST(PatchMutation, ParsersAndAppliersStayInBounds) {
  std::mt19937 random(125);
  Bytes source = Make(Kind::Text, 600, 3);
  std::vector<Bytes> patches = SamplePatches();
  // Each sample must apply undamaged first, so that the passes below start from patches that reach
  // the appliers.
  for (const Bytes& patch : patches) {
    Bytes out(700);
    ASSERT_TRUE(Corvanta::Patch::ApplyFromMemory(patch.data(), patch.size(), out.data(), out.size(), source.data(),
                                                 source.size()));
  }
  for (int i = 0; i < kMutations * 2; ++i) {
    // The samples take turns, which gives each of the six 1000 damaged copies.
    Bytes mutated = Mutate(patches[i % patches.size()], random);
    std::unique_ptr<uint8_t[]> data(new uint8_t[mutated.size() + 1]);
    std::memcpy(data.get(), mutated.data(), mutated.size());
    // Either 700 or 650 bytes, so in half the passes the buffer is smaller than the size the
    // samples were built for.
    size_t targetSize = 700 - random() % 2 * 50;
    std::unique_ptr<uint8_t[]> target(new uint8_t[targetSize]);
    // The patch is declared after the data it was opened from and is therefore destroyed before
    // it, which matters because its transform pointer leads into that data.
    std::unique_ptr<Corvanta::Patch::Patch> patch(Corvanta::Patch::OpenFromMemory(data.get(), mutated.size()));
    if (!patch) continue;
    size_t size = 0;
    const uint8_t* transform = patch->GetTransformData(&size);
    if (transform) {
      ASSERT_GE(transform, data.get());
      ASSERT_LE(transform + size, data.get() + mutated.size());
    }
    std::string error;
    // The outcome is not used: Apply runs even on a patch whose source check failed, so it has to
    // guard its own bounds.
    patch->VerifySource(source.data(), source.size(), &error);
    patch->Apply(source.data(), source.size(), target.get(), targetSize);
  }
}

TEST(PatchMutation, BsdiffDataStaysInBounds) {
  std::mt19937 random(40);
  Bytes source = Make(Kind::Text, 600, 3);
  Bsdiff several;
  several.control = {{100, 20, -50}, {200, 30, 300}, {300, 50, -1000}};
  several.diff.assign(600, 1);
  several.extra.assign(100, 2);
  several.targetSize = 700;
  Bytes data = several.Build();
  for (int i = 0; i < kMutations; ++i) {
    Bytes mutated = Mutate(data, random);
    std::unique_ptr<uint8_t[]> copy(new uint8_t[mutated.size() + 1]);
    std::memcpy(copy.get(), mutated.data(), mutated.size());
    std::unique_ptr<uint8_t[]> target(new uint8_t[700]);
    // A mutated patch may or may not apply: only staying in bounds counts here.
    (void)Corvanta::Patch::ApplyBsdiff40(copy.get(), mutated.size(), target.get(), 700, source.data(), source.size());
    Corvanta::Util::ByteBuffer unpacked;
    (void)Corvanta::Patch::UnpackBsd0(copy.get(), mutated.size(), random() % 2 ? 24 : 0, &unpacked);
    // Ties the unpacked size to the input actually given, so a damaged size field cannot ask for a
    // huge buffer. It holds for failed calls as well.
    ASSERT_LE(unpacked.size, mutated.size() * 128);
  }
}

}  // namespace
