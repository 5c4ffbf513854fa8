// The aligned-unit cache: what it transfers below, eviction, sizes, and that nothing it returns is
// ever stale, also under random operations against a plain byte vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "IO/IOStack.h"
#include "IO/IOTestLayers.h"

namespace V = System_Varko;
using Corvanta::Test::FaultInjection;
using Corvanta::Test::FileFault;
using namespace IOTest;

namespace {

// The tests place their offsets around multiples of this size, 0x100000 bytes, to choose which
// cached units an operation touches.
constexpr uint32_t kUnit = 0x100000;

// Where two byte strings first differ, for messages without byte dumps.
std::string Difference(const Bytes& actual, const Bytes& expected) {
  if (actual == expected) return "";
  // The form with both end iterators stops at the shorter input. If one string is a prefix of the
  // other, the reported position is the shorter length.
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) + ", first difference at " +
         std::to_string(a - actual.begin());
}

class IOAlignUnit : public ::testing::Test {
 protected:
  // Puts the content on the device before opening, so the layer finds that size and those bytes
  // beneath it. Nothing has been written through the cache yet.
  IOHandle* Open(Bytes content) {
    device.bytes = std::move(content);
    return OpenOn(stack.Head(), &device);
  }
  Device device;
  TestStack stack{DeviceLayerTable(), V::IOAlignUnitTable()};
};

TEST_F(IOAlignUnit, SmallWriteStaysCachedUntilFlushOrClose) {
  // An empty file and one of three units take different paths: the first has nothing to load,
  // while the second must load unit 0 before bytes 5 to 14 can be changed in it.
  for (size_t size : {size_t(0), size_t(3 * kUnit)}) {
    SCOPED_TRACE(size);
    IOHandle* handle = Open(Pattern(size));
    ASSERT_NE(handle, nullptr);
    const Bytes ten = Pattern(10, 2);
    ASSERT_TRUE(Write(handle, 5, ten));
    EXPECT_EQ(device.reads.size(), size ? 1u : 0u);  // unit 0 loaded, unless the file is empty
    EXPECT_TRUE(device.writes.empty());
    EXPECT_EQ(GetSize(handle), std::max<size_t>(size, 15));
    ASSERT_TRUE(Flush(handle));
    ASSERT_EQ(device.writes.size(), 1u);
    EXPECT_EQ(device.writes[0].offset, 0u);
    // A write-back covers the unit up to the end of the file. The empty file has grown to 5 + 10 =
    // 15 bytes, so 15 are written; the larger file gets its whole unit.
    EXPECT_EQ(device.writes[0].length, std::min<size_t>(kUnit, std::max<size_t>(size, 15)));
    EXPECT_EQ(device.flushes, 1);
    EXPECT_EQ(Bytes(device.bytes.begin() + 5, device.bytes.begin() + 15), ten);

    // Dirties the unit again after the flush, so the close has something of its own to write back.
    ASSERT_TRUE(Write(handle, 0, ten));
    EXPECT_EQ(device.writes.size(), 1u);
    EXPECT_TRUE(Release(handle));  // the close writes back
    EXPECT_EQ(device.writes.size(), 2u);
    EXPECT_EQ(Bytes(device.bytes.begin(), device.bytes.begin() + 10), ten);
    // Cleared only after the release, because the handle works on this device until it is closed.
    // The next size then starts with empty logs.
    device = Device{};
  }
}

TEST_F(IOAlignUnit, AFifthUnitEvictsTheLeastRecentlyUsed) {
  IOHandle* handle = Open({});
  ASSERT_NE(handle, nullptr);
  // One byte in each of four units fills the cache with dirty units and evicts none.
  for (uint64_t unit = 0; unit < 4; ++unit) ASSERT_TRUE(Write(handle, unit * kUnit + 1, Bytes{1}));
  uint8_t byte;
  ASSERT_TRUE(Read(handle, 0, &byte, 1));  // unit 0 is used again: unit 1 is now the oldest
  EXPECT_TRUE(device.writes.empty());
  ASSERT_TRUE(Write(handle, 4 * kUnit + 1, Bytes{1}));
  ASSERT_EQ(device.writes.size(), 1u);
  // Only unit 1 leaves. It goes out as a full unit although a single byte was written to it, since
  // the file continues beyond it.
  EXPECT_EQ(device.writes[0].offset, uint64_t(kUnit));
  EXPECT_EQ(device.writes[0].length, kUnit);
  ASSERT_TRUE(Flush(handle));
  ASSERT_TRUE(Read(handle, 2 * kUnit, &byte, 1));  // clean units leave without a write
  ASSERT_TRUE(Read(handle, 1 * kUnit, &byte, 1));
  // One write from the eviction plus four from the flush of units 0, 2, 3 and 4. Unit 1 has to be
  // loaded again for the last read, and the unit that makes room for it is clean.
  EXPECT_EQ(device.writes.size(), 5u);
  EXPECT_TRUE(Release(handle));
}

TEST_F(IOAlignUnit, ShrinkingZeroesTheCachedTail) {
  const Bytes content = Pattern(100);
  IOHandle* handle = Open({});
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(Write(handle, 0, content));
  // Nothing has reached the device yet, so bytes 50 to 99 exist only in the cached unit. Unless
  // the cut zeroes them there, growing back to 100 would bring the old content back.
  ASSERT_TRUE(SetSize(handle, 50));
  ASSERT_TRUE(SetSize(handle, 100));
  Bytes expected(content.begin(), content.begin() + 50);
  expected.resize(100, 0);
  EXPECT_EQ(ReadAll(handle, 0, 100), expected);
  EXPECT_TRUE(Release(handle));
  EXPECT_EQ(device.bytes, expected);
}

TEST_F(IOAlignUnit, ReadsPastTheSizeAreRangeErrors) {
  IOHandle* handle = Open(Pattern(100));
  ASSERT_NE(handle, nullptr);
  uint8_t buffer[4];
  uint32_t count = 9;
  // Reading exactly at the end succeeds with a count of 0, replacing the 9 set above; one byte
  // further is an error.
  EXPECT_TRUE(Read(handle, 100, buffer, 4, &count));
  EXPECT_EQ(count, 0u);
  Corvanta::Error::SetLastError(0);
  EXPECT_FALSE(Read(handle, 101, buffer, 4));
  EXPECT_EQ(Corvanta::Error::GetLastError(), uint32_t(Corvanta::Error::kRangeError));
  ASSERT_NE(Corvanta::Error::GetRecords(), nullptr);
  EXPECT_STREQ(Corvanta::Error::GetRecords()->text, "IOAlignUnit::Read - Range Error");
  EXPECT_TRUE(Release(handle));
}

TEST_F(IOAlignUnit, DirectTransfersNeverSeeOrLeaveStaleUnits) {
  const Bytes ten = Pattern(10, 3);
  // Each write leaves 10 dirty bytes in the cache, and each read covers them with a range of at
  // least one unit. Taking those bytes from the device alone would return the old content.
  struct Case {
    const char* name;
    uint64_t writeAt;
    uint64_t readAt, readLength;
  } reads[] = {
      {"read to the end over a dirty unit", kUnit + 5, kUnit, kUnit},
      {"whole units over a dirty unit", 5, 0, 2 * kUnit},
      {"head and run over dirty units", kUnit + 5, 3, 2 * kUnit},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(c.name);
    Bytes model = Pattern(3 * kUnit);
    IOHandle* handle = Open(model);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(Write(handle, c.writeAt, ten));
    std::copy(ten.begin(), ten.end(), model.begin() + c.writeAt);
    const uint64_t length = std::min<uint64_t>(c.readLength, model.size() - c.readAt);
    // Compares through Difference because a failed comparison of vectors would print megabytes.
    EXPECT_EQ(Difference(ReadAll(handle, c.readAt, uint32_t(c.readLength)),
                         Bytes(model.begin() + c.readAt, model.begin() + c.readAt + length)),
              "");
    EXPECT_TRUE(Release(handle));
    // The device is checked after the close as well, since the read must not have cost the dirty
    // unit its write-back.
    EXPECT_EQ(Difference(device.bytes, model), "");
  }

  // A whole unit written directly replaces its dirty cached copy, which must not come back.
  Bytes model = Pattern(2 * kUnit);
  IOHandle* handle = Open(model);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(Write(handle, 5, ten));
  const Bytes unit = Pattern(kUnit, 4);
  ASSERT_TRUE(Write(handle, 0, unit));
  std::copy(unit.begin(), unit.end(), model.begin());
  EXPECT_EQ(ReadAll(handle, 0, 100), Bytes(unit.begin(), unit.begin() + 100));
  EXPECT_TRUE(Release(handle));
  EXPECT_EQ(Difference(device.bytes, model), "");
}

// Random reads, writes, size changes, flushes and discards against a byte vector, with a fixed
// seed. Every read must match the model, every transfer below must start on a unit and stay
// inside the file, and after a flush the device must hold exactly the model.
TEST_F(IOAlignUnit, BehavesLikeAByteVectorUnderRandomOperations) {
  // The seed makes the engine's sequence repeatable, but the standard leaves the distribution's
  // algorithm open, so the failing step can differ between standard libraries.
  std::mt19937 random(20240611);
  auto pick = [&random](uint64_t low, uint64_t high) {
    return std::uniform_int_distribution<uint64_t>(low, high)(random);
  };
  // Mixes four kinds of length: a few bytes, just around one unit, anything up to three units, and
  // exact units. Together they reach partial, crossing and whole-unit transfers.
  auto length = [&] {
    switch (pick(0, 3)) {
      case 0: return pick(1, 100);
      case 1: return pick(kUnit - 100, kUnit + 100);
      case 2: return pick(1, 3 * kUnit);
      default: return uint64_t(kUnit) * pick(1, 2);
    }
  };
  // About half of the offsets lie on or up to 50 bytes after the start of a unit, where mistakes
  // are likeliest. The minimum is needed because such an offset can pass the limit when the last
  // unit is shorter than that.
  auto offset = [&](uint64_t limit) {
    return pick(0, 1) ? std::min<uint64_t>(limit, pick(0, limit / kUnit) * kUnit + pick(0, 1) * pick(0, 50))
                      : pick(0, limit);
  };

  // The extra 777 bytes leave the last unit partial from the start.
  Bytes model = Pattern(2 * kUnit + 777);
  IOHandle* handle = Open(model);
  ASSERT_NE(handle, nullptr);
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const size_t writesBefore = device.writes.size();
    // Kept because a step can write back under the old size before it shrinks the file; the bound
    // below takes the larger of the two sizes.
    const uint64_t sizeBefore = model.size();
    switch (pick(0, 9)) {
      case 0:
      case 1:
      case 2: {  // read
        const uint64_t at = offset(model.size());
        const uint64_t n = length();
        const uint64_t expected = std::min<uint64_t>(n, model.size() - at);
        ASSERT_EQ(Difference(ReadAll(handle, at, uint32_t(n)), Bytes(model.begin() + at, model.begin() + at + expected)), "")
            << "read " << n << " at " << at;
        break;
      }
      case 3:
      case 4:
      case 5:
      case 6: {  // write, at most a unit past the end
        // The offset may lie beyond the end. The gap must then read as zeros, which the model gets
        // from its resize. The cap of six units keeps the file from growing without limit.
        const uint64_t at = offset(std::min<uint64_t>(model.size() + kUnit, 6 * kUnit));
        const Bytes data = Pattern(length(), uint32_t(step));
        ASSERT_TRUE(Write(handle, at, data));
        if (at + data.size() > model.size()) model.resize(at + data.size(), 0);
        std::copy(data.begin(), data.end(), model.begin() + at);
        break;
      }
      case 7: {  // size change
        const uint64_t size = pick(0, 6 * kUnit);
        ASSERT_TRUE(SetSize(handle, size));
        model.resize(size, 0);
        break;
      }
      case 8:
        ASSERT_TRUE(Flush(handle));
        ASSERT_EQ(Difference(device.bytes, model), "");
        break;
      default: {  // discard: what was not written is forgotten
        IORequest discard = V::MakeIORequest(V::kIODiscardBuffers, handle);
        EXPECT_FALSE(V::SendIORequest(handle, &discard));  // the device has nothing to discard
        // Units evicted or flushed earlier are already on the device and stay; only changes still
        // held in the cache are lost, and the size falls back with them.
        model = device.bytes;
        break;
      }
    }
    ASSERT_EQ(GetSize(handle), model.size());
    for (size_t i = writesBefore; i < device.writes.size(); ++i) {
      const Device::Transfer& w = device.writes[i];
      EXPECT_EQ(w.offset % kUnit, 0u);
      EXPECT_LE(w.offset + w.length, std::max<uint64_t>(sizeBefore, model.size()));
    }
    for (const Device::Transfer& r : device.reads) EXPECT_EQ(r.offset % kUnit, 0u);
    // Emptied after each step, while the write log is kept and entered at writesBefore, so both
    // loops look at the current step only.
    device.reads.clear();
  }
  EXPECT_TRUE(Release(handle));
  EXPECT_EQ(Difference(device.bytes, model), "");
}

// On a real file: a write-back that fails surfaces in the flush or the close that tried it.
class IOAlignUnitOnDisk : public Corvanta::Test::TempDirTest {};

TEST_F(IOAlignUnitOnDisk, FailedWriteBackFailsFlushAndClose) {
  const std::string path = temp.WriteFile("archive", std::string(3000, 'a'));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), 0xC4, nullptr, &cell));
  // Confirms which stack the open flags select. Equal pointers mean the same stack because each
  // word has one cached stack.
  EXPECT_EQ(cell->io->stack, V::GetIOStack(0x1C1));
  ASSERT_TRUE(Write(cell->io, 10, "bbbb", 4));
  {
    FaultInjection faults;
    faults.SetDiskFull(true);
    // The failed write-back must keep the unit dirty, or the "bbbb" expected in the file at the
    // end would never get there.
    EXPECT_FALSE(Flush(cell->io));
    faults.SetDiskFull(false);
    faults.FailNth(FileFault::kFlush, 1);
    EXPECT_FALSE(Flush(cell->io));  // written back now, but not flushed to the device
    // Held in the cache when the disk fills up again, so the close is the first to try writing it
    // and has to report the failure.
    ASSERT_TRUE(Write(cell->io, 20, "cccc", 4));
    faults.SetDiskFull(true);
    EXPECT_FALSE(V::ReleaseIOHandle(&cell));
  }
  EXPECT_EQ(cell, nullptr);
  std::string expected(3000, 'a');
  expected.replace(10, 4, "bbbb");
  // "bbbb" arrived with the second flush, whereas "cccc" was lost with the failed close and is
  // missing from the expected text.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(path), expected);
}

}  // namespace
