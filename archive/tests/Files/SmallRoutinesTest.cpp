// The library's small shared routines: inline buffers, MD5 text and the patch chunk readers.
#include <gtest/gtest.h>

#include <cstring>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteBuffer.h"
#include "Files/Files.h"
#include "Files/InlineBuffer.h"
#include "TestData.h"

namespace {

using ArchiveTest::Bytes;
using ArchiveTest::Put32;
using ArchiveTest::PutText;

// Four elements fit inline, so the sizes 3, 9 and 2 lead from the inline room to the heap and
// back. Elements 0 and 1 are written once, before the first move, and read only at the end, so
// they must survive both moves.
TEST(InlineBuffer, KeepsItsElementsAcrossTheInlineLimit) {
  Corvanta::Varko::InlineBuffer<uint32_t, 4> buffer;
  ASSERT_TRUE(buffer.Resize(3));
  for (uint32_t i = 0; i < 3; ++i) buffer[i] = 10 + i;
  EXPECT_FALSE(buffer.OnHeap());
  ASSERT_TRUE(buffer.Resize(9));
  EXPECT_TRUE(buffer.OnHeap());
  for (uint32_t i = 3; i < 9; ++i) buffer[i] = 10 + i;
  ASSERT_TRUE(buffer.Resize(2));  // back into the inline room, the first elements kept
  EXPECT_FALSE(buffer.OnHeap());
  EXPECT_EQ(buffer.Count(), 2u);
  EXPECT_EQ(buffer[0], 10u);
  EXPECT_EQ(buffer[1], 11u);
}

TEST(Md5Text, IsUpperCaseHexOrNothing) {
  uint8_t digest[16];
  // The bytes run 0x0A, 0x1B, 0x2C and so on; at i = 15 the sum 265 wraps to 0x09. The first and
  // last bytes thus need a leading zero digit, which a careless formatter would drop.
  for (int i = 0; i < 16; ++i) digest[i] = uint8_t(i * 17 + 10);
  char text[33];
  ASSERT_TRUE(Corvanta::Varko::Md5ToText(digest, text, sizeof text));
  EXPECT_STREQ(text, "0A1B2C3D4E5F708192A3B4C5D6E7F809");
  // The 32 digits alone would fill this buffer and leave no room for the terminator, so the call
  // must refuse before it writes anything.
  char small[32] = "untouched";
  EXPECT_FALSE(Corvanta::Varko::Md5ToText(digest, small, sizeof small));
  EXPECT_STREQ(small, "untouched");
}

Bytes Patch(bool withMd5, uint32_t md5ChunkSize = 40) {
  Bytes patch;
  PutText(patch, "PTCH");
  // 56 is the 16 bytes up to the target size plus a 40-byte MD5 chunk: tag, size and two 16-byte
  // digests. It is written even when the chunk is left out.
  Put32(patch, 56);
  Put32(patch, 0x1111);  // source size
  Put32(patch, 0x2222);  // target size
  if (withMd5) {
    PutText(patch, "MD5_");
    Put32(patch, md5ChunkSize);
    // Counting bytes make the halves distinguishable: the first digest holds 0 to 15, the second
    // 16 to 31.
    for (int i = 0; i < 32; ++i) patch.push_back(uint8_t(i));
  }
  return patch;
}

TEST(PatchChunks, ReadFromMemoryAndFromAnOpenFile) {
  const Bytes patch = Patch(true);
  uint8_t sizes[8], md5s[32];
  ASSERT_TRUE(Corvanta::Varko::CopyPatchSizes(patch.data(), patch.size(), sizes));
  EXPECT_EQ(Bytes(sizes, sizes + 8), Bytes(patch.begin() + 8, patch.begin() + 16));
  ASSERT_TRUE(Corvanta::Varko::CopyPatchMd5s(patch.data(), patch.size(), md5s));
  EXPECT_EQ(md5s[0], 0);
  EXPECT_EQ(md5s[31], 31);

  Corvanta::Util::ByteBuffer buffer(patch.size());
  std::memcpy(buffer.bytes, patch.data(), patch.size());
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(System_Varko::OpenMemoryIO(&cell, &buffer));
  Corvanta::Varko::PatchMd5Record record;
  ASSERT_TRUE(Corvanta::Varko::ReadPatchMd5Record(cell, &record));
  EXPECT_EQ(record.source[15], 15);
  EXPECT_EQ(record.target[0], 16);
  EXPECT_TRUE(System_Varko::ReleaseIOHandle(&cell));
}

TEST(PatchChunks, AMissingOrCutChunkIsRefused) {
  uint8_t md5s[32];
  const Bytes without = Patch(false);
  EXPECT_FALSE(Corvanta::Varko::CopyPatchMd5s(without.data(), without.size(), md5s));
  Bytes cut = Patch(true);
  // 55 bytes remain, so the chunk's tag and size are intact and only the last digest byte is
  // lacking.
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(Corvanta::Varko::CopyPatchMd5s(cut.data(), cut.size(), md5s));
  uint8_t sizes[8];
  // Twelve bytes reach the end of the source size but not the target size at bytes 12 to 15.
  EXPECT_FALSE(Corvanta::Varko::CopyPatchSizes(cut.data(), 12, sizes));
}

}  // namespace
