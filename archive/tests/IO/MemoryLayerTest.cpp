// Memory files: their own buffer or the caller's, growth, and the range checks.
#include <gtest/gtest.h>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteBuffer.h"
#include "IO/IOStack.h"
#include "IO/IOTestLayers.h"

namespace V = System_Varko;
using Corvanta::Util::ByteBuffer;
using namespace IOTest;

namespace {

TEST(MemoryLayer, OwnBufferStartsWith32768Zeros) {
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenMemoryIO(&cell, nullptr));
  EXPECT_EQ(V::IOHandleGetSize(cell), 32768u);
  EXPECT_EQ(ReadAll(cell->io, 0, 32768), Bytes(32768, 0));
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
}

TEST(MemoryLayer, ReadsAndWritesFollowTheBufferSize) {
  ByteBuffer buffer(100);
  const Bytes content = Pattern(100);
  std::copy(content.begin(), content.end(), buffer.bytes);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenMemoryIO(&cell, &buffer));
  IOHandle* handle = cell->io;

  uint8_t scratch[8];
  uint32_t count = 99;
  EXPECT_TRUE(Read(handle, 100, scratch, 8, &count));  // at the size: nothing, but no failure
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(Read(handle, 101, scratch, 8));
  EXPECT_EQ(ReadAll(handle, 96, 8), Bytes(content.begin() + 96, content.end()));

  // A write past the end grows the buffer to exactly its end; the gap reads as zeros.
  EXPECT_TRUE(Write(handle, 120, Bytes{1, 2, 3}));
  EXPECT_EQ(buffer.size, 123u);
  EXPECT_EQ(ReadAll(handle, 100, 23), [] {
    Bytes expected(20, 0);
    expected.insert(expected.end(), {1, 2, 3});
    return expected;
  }());
  EXPECT_EQ(ReadAll(handle, 0, 100), content);

  EXPECT_TRUE(SetSize(handle, 50));
  EXPECT_EQ(GetSize(handle), 50u);
  EXPECT_TRUE(SetSize(handle, 60));
  EXPECT_EQ(ReadAll(handle, 50, 10), Bytes(10, 0));

  // Memory files are addressed with 32 bits.
  EXPECT_FALSE(Write(handle, 0xFFFFFFFEull, Bytes{1, 2, 3}));
  EXPECT_FALSE(SetSize(handle, 0x100000000ull));
  EXPECT_EQ(GetSize(handle), 60u);

  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  // The caller's buffer outlives the handle, with what was written.
  EXPECT_EQ(buffer.size, 60u);
  EXPECT_EQ(Bytes(buffer.bytes, buffer.bytes + 50), Bytes(content.begin(), content.begin() + 50));
}

TEST(MemoryLayer, OffsetLayerShiftsMemoryPositions) {
  ByteBuffer buffer(64);
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenMemoryIO(&cell, &buffer));
  cell->io->baseOffset = 16;
  EXPECT_EQ(V::IOHandleGetSize(cell), 48u);
  EXPECT_TRUE(Write(cell->io, 0, Bytes{7}));
  EXPECT_EQ(buffer.bytes[16], 7);
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
}

}  // namespace
