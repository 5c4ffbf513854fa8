// Split partial files: the meta file's header is trusted only when it is this file's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Network/Storage.h"
#include "Corvanta/Test/TempDir.h"
#include "Storage/StorageTesting.h"

namespace Corvanta::Storage {
namespace {
using Corvanta::Test::TempDir;
// Checks when the header in the ".meta" file beside the data is believed, and when it is written
// back. That file holds 24 header bytes and then one bit per chunk, lowest bit first. One test
// plants a data file and a meta file, opens them and reads the meta file after closing; the other
// starts with neither and reads the bits after each chunk write.
constexpr uint32_t K = DefaultChunkSize;

// Lays out the header by hand: magic at 0, data size at 8, version at 16, chunk size at 20, then
// the bits. The magic needs at least 8 characters, since exactly 8 are copied.
std::string Header(uint64_t dataSize, uint32_t version, uint32_t chunkSize, const std::string& bits,
                   const char* magic = "PARTIAL1") {
  std::string h(24, '\0');
  std::memcpy(h.data(), magic, 8);
  ByteOrder::StoreLe64(h.data() + 8, dataSize);
  ByteOrder::StoreLe32(h.data() + 16, version);
  ByteOrder::StoreLe32(h.data() + 20, chunkSize);
  return h + bits;
}

void NoWait(uint32_t) {}

// A header with every chunk present is served only when it is the header of this very file.
TEST(SplitPartialFile, OnlyTheHeaderOfThisFileIsTrusted) {
  Testing::SetSleeper(NoWait);
  const uint64_t d = 3 * K;
  // Three chunks use bits 0 to 2, so 0x07 marks all of them present.
  const std::string all = std::string(1, '\x07');
  struct Case {
    const char* name;
    std::string meta;
    bool trusted;
  } cases[] = {
      {"this file's header", Header(d, 4, K, all), true},
      {"an older version of equal size", Header(d, 3, K, all), false},
      {"another data size", Header(d + 1, 4, K, all), false},
      {"another chunk size", Header(d, 4, K / 2, all), false},
      {"a meta file longer than 24 + B", Header(d, 4, K, all + "x"), false},
      {"another magic", Header(d, 4, K, all, "PARTIAL2"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir temp;
    // The data file has its full size in every case, so only the meta file decides the outcome.
    const std::string path = temp.WriteFile("data.vrk", std::string(d, 'd'));
    temp.WriteFile("data.vrk.meta", c.meta);
    std::unique_ptr<SplitPartialFile> file(OpenSplitPartialFile(nullptr, path.c_str(), d, 4, nullptr));
    // A header that does not match does not fail the open; the file just starts with no chunk
    // present.
    ASSERT_TRUE(file);
    EXPECT_EQ(file->IsComplete(), c.trusted);
    EXPECT_EQ(file->IsRangeLocal(0, d), c.trusted);
    file.reset();
    const std::string meta = TempDir::ReadFile(path + ".meta");
    // One bitfield byte follows the header, so even the 26-byte meta file planted above must end
    // up at 25.
    ASSERT_EQ(meta.size(), 25u);
    EXPECT_EQ(meta.substr(0, 24), Header(d, 4, K, "").substr(0, 24));
    EXPECT_EQ(meta[24], c.trusted ? '\x07' : '\0');
  }
  Testing::SetSleeper(nullptr);
}

// Every chunk write saves the header; the data file keeps its plain size.
TEST(SplitPartialFile, EveryChunkWriteSavesTheHeader) {
  TempDir temp;
  const uint64_t d = 2 * K + 7;
  const std::string path = temp.Join("data.vrk");
  std::unique_ptr<SplitPartialFile> file(OpenSplitPartialFile(nullptr, path.c_str(), d, 1, nullptr));
  ASSERT_TRUE(file);
  EXPECT_EQ(TempDir::ReadFile(path).size(), d);
  const std::string data(d, 'x');
  // The size 2 * K + 7 gives three chunks; the 7-byte last one is bit 2, hence 0x04. Chunks 0 and
  // 1 then add 0x03, which makes 0x07.
  ASSERT_TRUE(file->WriteChunks(data.data() + 2 * K, 2 * K, 7));
  EXPECT_EQ(TempDir::ReadFile(path + ".meta")[24], '\x04');
  ASSERT_TRUE(file->WriteChunks(data.data(), 0, 2 * K));
  EXPECT_TRUE(file->IsComplete());
  EXPECT_EQ(TempDir::ReadFile(path + ".meta")[24], '\x07');
  EXPECT_EQ(TempDir::ReadFile(path).size(), d);
}

}  // namespace
}  // namespace Corvanta::Storage
