// Every mask over every kind of data and size, in place and out of place.
#include <Corvanta/Archive/SComp.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include "TestData.h"

using namespace ArchiveTest;
using System_SComp::Step;

namespace {

struct StepList {
  const char* name;
  std::vector<Step> steps;
  // Zeros of 4096 bytes and more shrink below a tenth with every real coder, except up to this size,
  // where they stay stored: DCL is never produced, and bzip2 cannot shrink the 36 sparse bytes of
  // 4096 zeros any further, which rejects the whole sparse-then-bzip2 step.
  size_t zerosStoredUpTo;
};

const StepList kLists[] = {
    {"Zlib", {{0x02, 0}}, 0},
    {"Zlib9", {{0x02, 1}}, 0},
    {"Zlib1", {{0x02, 2}}, 0},
    {"Bzip2", {{0x10, 0}}, 0},
    {"Lzma", {{0x12, 0}}, 0},
    {"Sparse", {{0x20, 0}}, 0},
    {"SparseZlib", {{0x22, 0}}, 0},
    {"SparseBzip2", {{0x30, 0}}, 4096},
    {"Dcl", {{0x08, 0}}, SIZE_MAX},
    {"All", {{0x02, 0}, {0x10, 0}, {0x12, 0}, {0x20, 0}, {0x22, 0}, {0x30, 0}, {0x08, 0}}, 0},
};

const Kind kKinds[] = {Kind::Zeros, Kind::Random, Kind::Text, Kind::Runs};
const size_t kSizes[] = {0, 1, 2, 3, 4096, 1 << 20};

void ExpectRoundTrip(int listIndex, Kind kind, size_t size, bool inPlace) {
  const StepList& list = kLists[listIndex];
  Bytes input = Make(kind, size, static_cast<uint32_t>(size + listIndex));

  Bytes buffer = input;
  Bytes separate(size);
  uint8_t* out = inPlace ? buffer.data() : separate.data();
  size_t stored = size;
  uint8_t checksumWanted = 7;
  ASSERT_TRUE(System_SComp::Compress(out, &stored, &checksumWanted, buffer.data(), size, list.steps.size(),
                                     list.steps.data()));
  ASSERT_LE(stored, size);
  if (!inPlace) {
    EXPECT_EQ(buffer, input) << "the input must not change";
  }

  if (stored == size) {
    EXPECT_TRUE(size == 0 || std::memcmp(out, input.data(), size) == 0) << "a stored block is the input itself";
    EXPECT_EQ(1, checksumWanted);
  } else {
    uint8_t mask = out[0];
    bool listed = false;
    for (const Step& step : list.steps) listed = listed || step.mask == mask;
    EXPECT_TRUE(listed) << "mask " << int(mask);
    EXPECT_NE(0x08, mask) << "DCL is never produced";
    bool libraryOnly = mask == 0x02 || mask == 0x10 || mask == 0x12;
    EXPECT_EQ(libraryOnly ? 0 : 1, checksumWanted);
  }
  if (size >= 4096 && kind == Kind::Zeros) {
    if (size <= list.zerosStoredUpTo) {
      EXPECT_EQ(stored, size);
    } else {
      EXPECT_LT(stored, size / 10);
    }
  }
  if (kind == Kind::Random) {
    EXPECT_EQ(stored, size);
  }

  // Decode into an exactly sized buffer, and in place within the stored block's buffer.
  Bytes compressed(out, out + stored);
  Bytes restored(size);
  size_t produced = size;
  ASSERT_TRUE(System_SComp::Decompress(restored.data(), &produced, compressed.data(), stored));
  ASSERT_EQ(produced, size);
  EXPECT_EQ(restored, input);

  Bytes shared(size);
  if (stored) std::memcpy(shared.data(), compressed.data(), stored);
  produced = size;
  ASSERT_TRUE(System_SComp::Decompress(shared.data(), &produced, shared.data(), stored));
  ASSERT_EQ(produced, size);
  EXPECT_EQ(shared, input);
}

// The parameter is the index into kLists.
class SCompRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(SCompRoundTrip, RestoresInput) {
  for (Kind kind : kKinds) {
    for (size_t size : kSizes) {
      for (bool inPlace : {false, true}) {
        SCOPED_TRACE(std::string(KindName(kind)) + ", " + std::to_string(size) + " bytes, " +
                     (inPlace ? "in place" : "separate"));
        ExpectRoundTrip(GetParam(), kind, size, inPlace);
      }
    }
  }
}

std::string ListName(const ::testing::TestParamInfo<int>& info) { return kLists[info.param].name; }

INSTANTIATE_TEST_SUITE_P(Masks, SCompRoundTrip, ::testing::Range(0, int(std::size(kLists))), ListName);

// The payloads are the libraries' own formats: other decoders of those formats read them.
TEST(SCompFormats, ZlibPayloadIsAZlibStream) {
  Bytes input = Make(Kind::Text, 10000);
  Bytes out(input.size());
  size_t stored = out.size();
  uint8_t checksum;
  Step step{0x02, 1};
  ASSERT_TRUE(System_SComp::Compress(out.data(), &stored, &checksum, input.data(), input.size(), 1, &step));
  ASSERT_EQ(0x02, out[0]);
  Bytes restored(input.size());
  uLongf length = restored.size();
  ASSERT_EQ(Z_OK, uncompress(restored.data(), &length, out.data() + 1, stored - 1));
  EXPECT_EQ(restored, input);
}

TEST(SCompFormats, LzmaPayloadIsAnLzmaAloneStream) {
  Bytes input = Make(Kind::Text, 20000);
  Bytes out(input.size());
  size_t stored = out.size();
  uint8_t checksum;
  Step step{0x12, 0};
  ASSERT_TRUE(System_SComp::Compress(out.data(), &stored, &checksum, input.data(), input.size(), 1, &step));
  ASSERT_EQ(0x12, out[0]);
  ASSERT_EQ(0, out[1]);
  uint64_t declared = 0;
  for (int i = 0; i < 8; ++i) declared |= uint64_t{out[7 + i]} << (8 * i);
  EXPECT_EQ(declared, input.size());
  // After the leading 0 come the properties, the size and the stream: the ".lzma" layout.
  lzma_stream stream = LZMA_STREAM_INIT;
  ASSERT_EQ(LZMA_OK, lzma_alone_decoder(&stream, UINT64_MAX));
  Bytes restored(input.size() + 16);
  stream.next_in = out.data() + 2;
  stream.avail_in = stored - 2;
  stream.next_out = restored.data();
  stream.avail_out = restored.size();
  lzma_ret result = lzma_code(&stream, LZMA_FINISH);
  size_t produced = restored.size() - stream.avail_out;
  lzma_end(&stream);
  EXPECT_TRUE(result == LZMA_STREAM_END || result == LZMA_OK) << result;
  ASSERT_EQ(produced, input.size());
  restored.resize(produced);
  EXPECT_EQ(restored, input);
  // Dictionary: the smallest power of two above the input size.
  uint32_t dictionary = out[3] | out[4] << 8 | out[5] << 16 | uint32_t(out[6]) << 24;
  EXPECT_EQ(dictionary, 32768u);
}

}  // namespace
