#include <gtest/gtest.h>

#include <random>

#include "Converters/ConverterFixture.h"

namespace RepackTests {
namespace {

namespace Pack = Corvanta::ArchiveTools::VrkPack;
using System_SComp::Step;

// Bytes that no compression shrinks: random, as packed or enciphered data are.
std::string Noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

struct Compression {
  const char* name;
  std::vector<Step> steps;  // empty: stored unchanged
};

const Compression kCompressions[] = {
    {"zlib", {{System_SComp::kMaskZlib, 0}}},
    {"bzip2", {{System_SComp::kMaskBzip2, 0}}},
    {"lzma", {{System_SComp::kMaskLzma, 0}}},
    {"sparse", {{System_SComp::kMaskSparse, 0}}},
    {"sparse-zlib", {{System_SComp::kMaskSparseZlib, 0}}},
    {"sparse-bzip2", {{System_SComp::kMaskSparseBzip2, 0}}},
    {"all", {{System_SComp::kMaskZlib, 0}, {System_SComp::kMaskBzip2, 0}, {System_SComp::kMaskLzma, 0}}},
    {"none", {}},
};

// Each entry of a repack into a VRK target reads back whole, whatever its data: an entry whose
// compressed sectors take more room than its data keeps its file size beside its larger stored
// size. The sources are packed, and the target compresses, with each compression in turn; the
// entries come through the converter that decompresses and compresses again ("raw") and through
// the block copy ("vrkcopy").
class ArchiveEntryDataTest : public ConverterTest {
 protected:
  ArchiveEntryDataTest() { EXPECT_TRUE(GetInstallerJobController().Setup()); }

  struct Data {
    std::string name;
    std::string bytes;
  };

  // One partial sector, exactly one, two, and many with a partial last one; noise and text.
  static std::vector<Data> Samples() {
    std::vector<Data> samples;
    for (size_t size : {size_t(1000), size_t(kTargetSectorSize), size_t(kTargetSectorSize + 1),
                        size_t(kTargetSectorSize * 2), size_t(kTargetSectorSize * 9 + 777)}) {
      samples.push_back({"noise-" + std::to_string(size) + ".bin", Noise(size, uint32_t(size))});
      samples.push_back({"text-" + std::to_string(size) + ".bin", Text(size)});
    }
    return samples;
  }

  // The samples packed with the compression into a source archive on channel 0 (made once, kept
  // for the next target version).
  void PushPackedSource(const Compression& compression, const std::vector<Data>& samples) {
    const std::string path = dir.Join(std::string("source-") + compression.name + ".vrk");
    std::string error;
    if (!Corvanta::Test::TempDir::Exists(path)) {
      Pack::Settings settings;
      settings.sectorSize = kTargetSectorSize;
      settings.compression = compression.steps;
      ArchiveHandle writing = 0;
      ASSERT_TRUE(Pack::CreateArchive(path, settings, &writing, &error)) << error;
      for (const Data& d : samples)
        ASSERT_TRUE(Pack::AddBytes(writing, d.name, reinterpret_cast<const uint8_t*>(d.bytes.data()),
                                   d.bytes.size(), settings, &error))
            << error;
      ASSERT_TRUE(Pack::CloseArchive(writing, path, &error)) << error;
    }
    ArchiveHandle handle = 0;
    ASSERT_TRUE(Pack::OpenArchive(path, &handle, &error)) << error;
    GetInstallerState().PushArchive(0, handle);
  }

  // Every sample through both converters into a new target of that version compressing with the
  // compression, then each entry read back and checked against its recorded sums.
  void RepackAndReadBack(int32_t version, const Compression& compression, const std::vector<Data>& samples) {
    const std::string label = std::string(compression.name) + " v" + std::to_string(version);
    SCOPED_TRACE(label);
    GetInstallerState().Reset();
    PushPackedSource(compression, samples);
    VRKTarget* target = MakeArchiveTarget("target-" + label + ".vrk", version);
    ArchiveHandle archive = 0;
    ASSERT_EQ(target->GetVRKArchive(&archive).level, InstallerStatus::kSuccess);
    std::vector<uint16_t> list;
    for (const Step& step : compression.steps) list.push_back(uint16_t(step.mask | step.level << 8));
    SFileSetCompressionList(archive, uint32_t(list.size()), list.data());
    for (const char* converter : kConverters) {
      for (const Data& d : samples) {
        RepackSetup setup(*target);
        setup.names[0] = d.name;
        setup.to = std::string(converter) + "\\" + d.name;
        const InstallerStatus built = setup.Run(converter);
        ASSERT_EQ(built.level, InstallerStatus::kSuccess) << setup.to << ": " << built.message;
      }
    }
    const InstallerStatus ran = GetInstallerEngine().WaitForJobs(false);
    ASSERT_EQ(ran.level, InstallerStatus::kSuccess) << ran.message;
    ASSERT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);

    std::string error;
    ArchiveHandle written = 0;
    ASSERT_TRUE(Pack::OpenArchive(targetPath, &written, &error)) << error;
    for (const char* converter : kConverters) {
      for (const Data& d : samples) {
        const std::string name = std::string(converter) + "\\" + d.name;
        SCOPED_TRACE(name);
        std::string read;
        Pack::FileCheck check;
        EXPECT_TRUE(Pack::ReadBack(
            written, name,
            [&](const uint8_t* data, size_t size) {
              read.append(reinterpret_cast<const char*>(data), size);
              return true;
            },
            &check, &error))
            << error;
        EXPECT_EQ(read.size(), d.bytes.size());
        EXPECT_TRUE(read == d.bytes);
        EXPECT_TRUE(check.crcRecorded);
      }
    }
    EXPECT_TRUE(SFileCloseArchive(written));
  }

  static constexpr const char* kConverters[] = {"raw", "vrkcopy"};
};

TEST_F(ArchiveEntryDataTest, EveryEntryReadsBackWhateverItsData) {
  const std::vector<Data> samples = Samples();
  // Version 3: the target keeps raw-chunk digests of every entry's stored bytes.
  for (int32_t version : {0, 3})
    for (const Compression& compression : kCompressions) RepackAndReadBack(version, compression, samples);
}

}  // namespace
}  // namespace RepackTests
