// Partial files on disk: their sizes, footers and headers, chunk writes and marks, the bits saved
// after the data, the open attempts, and a full disk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Error.h"
#include "Corvanta/Network/Storage.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "Storage/StorageTesting.h"

namespace Corvanta::Storage {
namespace {
using Corvanta::Test::FaultInjection;
using Corvanta::Test::FileFault;
using Corvanta::Test::TempDir;

constexpr uint32_t K = DefaultChunkSize;

std::vector<uint32_t> waits;
void RecordWait(uint32_t ms) { waits.push_back(ms); }

std::string Pattern(size_t size, uint8_t seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = char(uint8_t(i * 131 + seed + (i >> 14)));
  return s;
}

// The footer {"ptv3", version, file version, D, K}.
std::string Footer(uint32_t version, uint32_t fileVersion, uint64_t dataSize, uint32_t chunkSize) {
  std::string f(24, '\0');
  std::memcpy(f.data(), "ptv3", 4);
  ByteOrder::StoreLe32(f.data() + 4, version);
  ByteOrder::StoreLe32(f.data() + 8, fileVersion);
  ByteOrder::StoreLe64(f.data() + 12, dataSize);
  ByteOrder::StoreLe32(f.data() + 20, chunkSize);
  return f;
}

// The bits of a closed ptv3 file as they stand on disk (empty when the footer is not valid).
std::vector<bool> BitsOnDisk(const std::string& path) {
  std::string bytes = TempDir::ReadFile(path);
  if (bytes.size() < 24 || bytes.compare(bytes.size() - 24, 4, "ptv3") != 0) return {};
  const uint64_t d = ByteOrder::LoadLe64(bytes.data() + bytes.size() - 12);
  const uint32_t k = ByteOrder::LoadLe32(bytes.data() + bytes.size() - 4);
  std::vector<bool> bits(ChunkCount(d, k));
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = (uint8_t(bytes[d + i / 8]) >> (i % 8)) & 1;
  return bits;
}

class PartialFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    waits.clear();
    Testing::SetSleeper(RecordWait);
  }
  void TearDown() override { Testing::SetSleeper(nullptr); }
  std::string Path(const char* name = "data.vrk") { return temp.Join(name); }
  std::unique_ptr<PartialFile> Open(uint64_t size, uint32_t version = 1, const char* name = "data.vrk") {
    return std::unique_ptr<PartialFile>(OpenPartialFile(nullptr, Path(name).c_str(), size, version, nullptr));
  }
  TempDir temp;
};

// D = K and D = K + 1 both take one bitfield byte; a new file holds D + B + 24 bytes, no chunk
// present, and its lock file exists while it is open.
TEST_F(PartialFileTest, NewFilesHoldTheDataTheBitsAndTheFooter) {
  struct Case {
    const char* name;
    uint64_t size;
    uint64_t length;
  } cases[] = {
      {"one chunk", K, K + 25},
      {"a byte more", K + 1, K + 26},
      {"nine chunks", 8 * uint64_t(K) + 1, 8 * uint64_t(K) + 1 + 2 + 24},
      {"empty", 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = Open(c.size);
    ASSERT_TRUE(file);
    EXPECT_TRUE(TempDir::Exists(Path() + ".lock"));
    EXPECT_EQ(file->GetLocalSize(), 0u);
    EXPECT_EQ(TempDir::ReadFile(Path()).size(), c.length);
    file.reset();
    EXPECT_FALSE(TempDir::Exists(Path() + ".lock"));
    ASSERT_EQ(std::remove(Path().c_str()), 0);
  }
  EXPECT_TRUE(waits.empty());
}

// A plain file of exactly D bytes is the whole file: it opens complete and grows by B + 24 bytes
// with every bit set.
TEST_F(PartialFileTest, APlainFileOfTheSizeOpensComplete) {
  const std::string data = Pattern(3 * K + 100, 1);
  temp.WriteFile("data.vrk", data);
  auto file = Open(data.size());
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->IsComplete());
  EXPECT_TRUE(file->IsRangeLocal(0, data.size()));
  std::string read(data.size(), '\0');
  EXPECT_TRUE(file->Fetch(read.data(), 0, read.size()));
  EXPECT_EQ(read, data);
  file.reset();
  const std::string onDisk = TempDir::ReadFile(Path());
  EXPECT_EQ(onDisk.size(), data.size() + 1 + 24);
  EXPECT_EQ(onDisk.substr(0, data.size()), data);
  EXPECT_EQ(BitsOnDisk(Path()), std::vector<bool>(4, true));
}

// A footer that is not valid, or not of this file, starts the file afresh: every chunk missing.
TEST_F(PartialFileTest, AFooterThatDoesNotFitResetsTheFile) {
  const uint64_t d = 2 * K;
  struct Case {
    const char* name;
    std::string footer;
    size_t bitfieldBytes;
  } cases[] = {
      {"format version 2", Footer(2, 1, d, K), 1},
      {"chunk size 0", Footer(3, 1, d, 0), 1},
      {"chunk size 1, whose chunk count does not fit", Footer(3, 1, d, 1), 1},
      {"another data size", Footer(3, 1, d + 1, K), 1},
      {"another file version", Footer(3, 2, d, K), 1},
      {"a bitfield that does not fit the file", Footer(3, 1, d, K), 3},
  };
  // A footer of chunk size 1 whose bitfield fits the file exactly is no footer of ours either.
  {
    SCOPED_TRACE("chunk size 1 with a bitfield that fits");
    temp.WriteFile("data.vrk", Pattern(d, 2) + std::string(d / 8, '\xFF') + Footer(3, 1, d, 1));
    auto file = Open(d);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->IsComplete());
    EXPECT_EQ(file->GetChunkSize(), K);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    temp.WriteFile("data.vrk", Pattern(d, 2) + std::string(c.bitfieldBytes, '\xFF') + c.footer);
    auto file = Open(d);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->IsRangeLocal(0, 1));
    EXPECT_EQ(file->GetChunkSize(), K);
    file.reset();
    EXPECT_EQ(TempDir::ReadFile(Path()).size(), d + 1 + 24);
    EXPECT_EQ(BitsOnDisk(Path()), std::vector<bool>(2, false));
  }
}

// A valid footer of the file keeps its bits; a stored -5 matches an expected 5.
TEST_F(PartialFileTest, AFooterOfTheFileKeepsItsBits) {
  const uint64_t d = 3 * K;
  temp.WriteFile("data.vrk", Pattern(d, 3) + std::string(1, '\x05') + Footer(3, uint32_t(-5), d, K));
  auto file = Open(d, 5);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->IsRangeLocal(0, K));
  EXPECT_FALSE(file->IsRangeLocal(K, 1));
  EXPECT_TRUE(file->IsRangeLocal(2 * K, K));
  EXPECT_EQ(file->GetLocalSize(), 2u * K);
}

// Chunk writes start at a chunk boundary; only the last chunk may be short.
TEST_F(PartialFileTest, ChunkWritesAreWholeChunks) {
  const uint64_t d = 3 * K + 100;
  const std::string data = Pattern(d, 4);
  auto file = Open(d);
  ASSERT_TRUE(file);
  struct Case {
    const char* name;
    uint64_t offset, count;
    bool ok;
  } cases[] = {
      {"unaligned offset", 100, K, false},
      {"short chunk inside the file", K, 100, false},
      {"past the end", 3 * K, K, false},
      {"two whole chunks", 0, 2 * K, true},
      {"the short last chunk", 3 * K, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file->WriteChunks(data.data() + c.offset, c.offset, c.count), c.ok);
  }
  EXPECT_TRUE(file->IsRangeLocal(0, 2 * K));
  EXPECT_FALSE(file->IsRangeLocal(2 * K, 1));
  EXPECT_TRUE(file->IsRangeLocal(3 * K, 100));
  // The missing run stops at the present last chunk; a range of present chunks has an empty one.
  PartialFileBase::MissingRun run;
  EXPECT_FALSE(file->FindMissingRun(0, d, &run));
  EXPECT_EQ(run.offset, 2u * K);
  EXPECT_EQ(run.length, K);
  EXPECT_EQ(run.chunkCount, 1u);
  EXPECT_TRUE(file->FindMissingRun(K + 50, 2 * K - 50, &run));
  EXPECT_EQ(run.offset, 2u * K);
  EXPECT_TRUE(file->FindMissingRun(0, 2 * K, &run));
  EXPECT_EQ(run.length, 0u);
  EXPECT_EQ(run.chunkCount, 0u);
}

// Bytes written in pieces mark a chunk present once they cover it, and not before: bytes written
// twice count once.
TEST_F(PartialFileTest, AChunkWrittenInPiecesIsPresentWhenCovered) {
  const uint64_t d = 5 * K;
  const std::string data = Pattern(d, 5);
  auto file = Open(d);
  ASSERT_TRUE(file);
  const uint64_t c3 = 3 * K;
  ASSERT_TRUE(file->WriteData(data.data() + c3, c3, 100));
  EXPECT_FALSE(file->IsRangeLocal(c3, 1));
  // The same 100 bytes again, then all but the second 100: K bytes counted, 100 never written.
  ASSERT_TRUE(file->WriteData(data.data() + c3, c3, 100));
  ASSERT_TRUE(file->WriteData(data.data() + c3 + 200, c3 + 200, K - 200));
  EXPECT_FALSE(file->IsRangeLocal(c3, K));
  ASSERT_TRUE(file->WriteData(data.data() + c3 + 100, c3 + 100, 100));
  EXPECT_TRUE(file->IsRangeLocal(c3, K));
  // A write across chunk boundaries marks the chunks it covers whole.
  ASSERT_TRUE(file->WriteData(data.data() + K - 10, K - 10, K + 20));
  EXPECT_TRUE(file->IsRangeLocal(K, K));
  EXPECT_FALSE(file->IsRangeLocal(0, 1));
  EXPECT_FALSE(file->IsRangeLocal(2 * K, 1));
  std::string read(K, '\0');
  ASSERT_TRUE(file->Fetch(read.data(), c3, K));
  EXPECT_EQ(read, data.substr(c3, K));
}

// Pieces of a chunk written while one partial file of the name was open count for the next one.
TEST_F(PartialFileTest, PiecesOfAChunkOutliveTheFile) {
  const uint64_t d = 2 * K;
  const std::string data = Pattern(d, 6);
  {
    auto file = Open(d);
    ASSERT_TRUE(file->WriteData(data.data(), 0, 1000));
  }
  auto file = Open(d);
  ASSERT_TRUE(file->WriteData(data.data() + 1000, 1000, K - 1000));
  EXPECT_TRUE(file->IsRangeLocal(0, K));
  ClearPendingChunkBytes();
}

// The bits are saved only after the data reached the disk: a flush that fails saves no bit.
TEST_F(PartialFileTest, TheBitsAreSavedAfterTheData) {
  const uint64_t d = 2 * K;
  const std::string data = Pattern(d, 7);
  FaultInjection faults;
  auto file = Open(d);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->WriteChunks(data.data(), 0, K));
  faults.FailNth(FileFault::kFlush, 1);
  EXPECT_FALSE(file->FlushBitfield());
  EXPECT_EQ(BitsOnDisk(Path()), std::vector<bool>({false, false}));
  EXPECT_TRUE(file->FlushBitfield());
  EXPECT_EQ(BitsOnDisk(Path()), std::vector<bool>({true, false}));
}

// While chunks are written, the bits are saved at most about every 28 s (monotonic clock).
TEST_F(PartialFileTest, ChunkWritesSaveTheBitsEveryTwentyEightSeconds) {
  const uint64_t d = 4 * K;
  const std::string data = Pattern(d, 8);
  Corvanta::Test::FakeClock clock;
  auto file = Open(d);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->WriteChunks(data.data(), 0, K));
  EXPECT_EQ(BitsOnDisk(Path()), std::vector<bool>(4, false));
  clock.AdvanceMs(27000);
  ASSERT_TRUE(file->WriteChunks(data.data() + K, K, K));
  EXPECT_EQ(BitsOnDisk(Path()), std::vector<bool>(4, false));
  clock.AdvanceMs(1001);
  ASSERT_TRUE(file->WriteChunks(data.data() + 2 * K, 2 * K, K));
  EXPECT_EQ(BitsOnDisk(Path()), std::vector<bool>({true, true, true, false}));
}

// A range marked missing is saved at once: a crash after a repair never trusts the bad chunk.
TEST_F(PartialFileTest, MarkingARangeMissingSavesTheBits) {
  const uint64_t d = 3 * K;
  const std::string data = Pattern(d, 9);
  temp.WriteFile("data.vrk", data);
  auto file = Open(d);
  ASSERT_TRUE(file && file->IsComplete());
  EXPECT_TRUE(file->MarkRangeMissing(K + 5, 10));
  EXPECT_FALSE(file->IsComplete());
  EXPECT_FALSE(file->IsRangeLocal(K, 1));
  EXPECT_EQ(BitsOnDisk(Path()), std::vector<bool>({true, false, true}));
}

// The eleven attempts of an open wait 100 ms to 15 s in between, and not after the last.
TEST_F(PartialFileTest, AnOpenThatNeverSucceedsTriesElevenTimes) {
  temp.MakeFolder("data.vrk");  // no file can be opened there
  EXPECT_FALSE(Open(K));
  EXPECT_EQ(waits, std::vector<uint32_t>({100, 500, 1000, 2000, 3000, 5000, 7000, 10000, 12000, 15000}));
  EXPECT_FALSE(TempDir::Exists(Path() + ".lock"));
}

// On a full disk the header cannot be written: code 11 and its text, the open fails at once, and
// no chunk is claimed.
TEST_F(PartialFileTest, AFullDiskFailsTheOpenWithItsMessage) {
  FaultInjection faults;
  faults.SetDiskFull(true);
  Error::SetRecordsEnabled(1);
  EXPECT_FALSE(Open(4 * K));
  std::vector<Error::RecordCopy> records;
  ASSERT_TRUE(Error::CollectRecords(Error::GetRecords(), Error::kCategoryPartialFile, &records));
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[1].code, Error::kDiskFull);
  EXPECT_EQ(records[1].text, "Failed to create data archive - Insufficient disk space");
  EXPECT_EQ(records[0].text, "Storage::PartialFile::RebuildHeader - Failed to write to disk");
  EXPECT_TRUE(waits.empty());
  faults.SetDiskFull(false);
  EXPECT_TRUE(BitsOnDisk(Path()).empty() || BitsOnDisk(Path()) == std::vector<bool>(4, false));
}

}  // namespace
}  // namespace Corvanta::Storage
