// Block-verified writes: whole blocks (or the file's last one) only, each read back and compared.
#include <gtest/gtest.h>

#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "IO/IOStack.h"
#include "IO/IOTestLayers.h"

namespace V = System_Varko;
using namespace IOTest;

namespace {

// Offsets and lengths below are built from this one size, 0x100000 or 1048576 bytes, because the
// layer accepts a write only if it fits its block grid.
constexpr uint32_t kBlock = 0x100000;

class BlockChecksumLayer : public ::testing::Test {
 protected:
  Device device;
  // Tables are listed from the bottom up, so the device sits beneath the checksum layer and
  // device.reads records the layer's read-backs.
  TestStack stack{DeviceLayerTable(), V::BlockChecksumLayerTable()};
};

TEST_F(BlockChecksumLayer, WholeBlocksAndTheLastPartialBlockAreReadBack) {
  IOHandle* handle = OpenOn(stack.Head(), &device);
  ASSERT_NE(handle, nullptr);
  const Bytes data = Pattern(2 * kBlock + 10);
  ASSERT_TRUE(Write(handle, 0, data.data(), 2 * kBlock));
  ASSERT_TRUE(Write(handle, 2 * kBlock, data.data() + 2 * kBlock, 10));  // ends the file
  EXPECT_TRUE(device.bytes == data);
  // Nothing here reads explicitly, so the three transfers are the read-backs: blocks 0 and 1 from
  // the first write, then the 10 bytes of the second.
  ASSERT_EQ(device.reads.size(), 3u);
  EXPECT_EQ(device.reads[1].offset, kBlock);
  EXPECT_EQ(device.reads[1].length, kBlock);
  EXPECT_EQ(device.reads[2].offset, 2 * kBlock);
  EXPECT_EQ(device.reads[2].length, 10u);
  EXPECT_EQ(GetSize(handle), 2ull * kBlock + 10);

  struct Case {
    const char* name;
    uint64_t offset;
    uint32_t length;
  } refused[] = {
      {"partial block inside the file", 0, 10},
      {"off a block boundary", 5, kBlock},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const size_t writes = device.writes.size();
    EXPECT_FALSE(Write(handle, c.offset, data.data(), c.length));
    EXPECT_EQ(device.writes.size(), writes);  // nothing reached the device
  }

  // A whole block rewritten in the middle is accepted; so is a partial one after cutting the file.
  EXPECT_TRUE(Write(handle, kBlock, data.data(), kBlock));
  EXPECT_TRUE(SetSize(handle, kBlock));
  EXPECT_EQ(GetSize(handle), kBlock);
  // The file now ends at kBlock, so these 10 bytes form its new last block; the same length at
  // offset 0 was refused above.
  EXPECT_TRUE(Write(handle, kBlock, data.data(), 10));
  EXPECT_EQ(device.bytes.size(), kBlock + 10u);
  EXPECT_TRUE(Release(handle));
}

TEST_F(BlockChecksumLayer, AReadBackThatDiffersFailsTheWrite) {
  IOHandle* handle = OpenOn(stack.Head(), &device);
  ASSERT_NE(handle, nullptr);
  device.corruptReads = true;
  // Cleared first, so the code checked below can only come from this write.
  Corvanta::Varko::SetLastError(0);
  EXPECT_FALSE(Write(handle, 0, Pattern(kBlock)));
  EXPECT_EQ(Corvanta::Varko::GetLastError(), Corvanta::Error::kArchiveIoFailed);
  device.corruptReads = false;
  device.failReads = true;
  EXPECT_FALSE(Write(handle, 0, Pattern(kBlock)));
  device.failReads = false;
  // A failed verification is not remembered: the same write passes once the device reads back
  // correctly.
  EXPECT_TRUE(Write(handle, 0, Pattern(kBlock)));
  EXPECT_TRUE(Release(handle));
}

}  // namespace
