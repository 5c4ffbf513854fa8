// The patch writer against the archive library's reader: what it writes must parse as a chunked
// patch and turn the old file into the new one.
#include <Corvanta/Crypto.h>
#include <Corvanta/Archive/Patch.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "Corvanta/Archive/Tools/PatchWriter.h"

namespace {

using Corvanta::ArchiveTools::Bytes;

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Random(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

struct Case {
  const char* name;
  Bytes source, target;
};

class PatchWriterRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(PatchWriterRoundTrip, AppliedByTheLibraryGivesTheTarget) {
  const Case& c = GetParam();
  Bytes patch;
  std::string error;
  ASSERT_TRUE(Corvanta::ArchiveTools::WriteBsdpPatch(c.source.data(), c.source.size(), c.target.data(), c.target.size(), &patch, &error))
      << error;

  std::string parseError;
  Corvanta::Patch::Patch* parsed = Corvanta::Patch::OpenFromMemory(patch.data(), patch.size(), &parseError);
  ASSERT_NE(parsed, nullptr) << parseError;
  EXPECT_STREQ(parsed->GetTypeName(), "v2patch");
  EXPECT_EQ(parsed->GetTransformType(), Corvanta::Patch::kTransformBsdiff);
  EXPECT_EQ(parsed->GetSourceSize(), c.source.size());
  EXPECT_EQ(parsed->GetTargetSize(), c.target.size());
  EXPECT_TRUE(parsed->VerifySource(c.source.data(), c.source.size(), nullptr));

  Bytes result(c.target.size() + 1, 0xEE);  // one guard byte past the target
  EXPECT_TRUE(parsed->Apply(c.source.data(), c.source.size(), result.data(), c.target.size()));
  EXPECT_EQ(result.back(), 0xEE);
  result.pop_back();
  EXPECT_EQ(result, c.target);
  delete parsed;

  // The patch size field and the target MD5, which the installer checks the result against.
  EXPECT_EQ(uint32_t(patch[4] | patch[5] << 8 | patch[6] << 16 | uint32_t(patch[7]) << 24), patch.size());
  uint64_t offset = 0;
  Corvanta::Patch::ChunkHeader header{};
  ASSERT_TRUE(Corvanta::Patch::FindChunk(patch.data(), patch.size(), Corvanta::Patch::kFourCCMd5, &offset, &header));
  ASSERT_EQ(header.size, Corvanta::Patch::kMd5ChunkSize);
  uint8_t digest[16];
  Corvanta::Crypto::Md5Digest(digest, c.target.data(), c.target.size());
  EXPECT_EQ(std::memcmp(patch.data() + offset + 24, digest, 16), 0);
}

const std::string kText = "level 0001 name=Sector-001\nlevel 0002 name=Sector-002\n";
// kText with a word added to every line, and to the second only.
const std::string kLonger = "level 0001 name=Sector-001 difficulty=hard\nlevel 0002 name=Sector-002 difficulty=hard\n";
const std::string kSecondLonger = "level 0001 name=Sector-001\nlevel 0002 name=Sector-002 difficulty=hard\n";

INSTANTIATE_TEST_SUITE_P(
    Changes, PatchWriterRoundTrip,
    ::testing::Values(Case{"EmptyOld", {}, FromText(kText)}, Case{"EmptyNew", FromText(kText), {}},
                      Case{"BothEmpty", {}, {}}, Case{"Same", FromText(kText), FromText(kText)},
                      Case{"Growth", FromText(kText), FromText(kLonger)},
                      Case{"Shrink", FromText(kLonger), FromText(kText)},
                      // Differences that wrap around modulo 256 in both directions.
                      Case{"RandomBytes", Random(4096, 1), Random(5000, 2)}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The packed and the whole-file transforms, through the library's reader: runs longer than one
// control byte holds, of zeros (equal data) and of literals (random data), and no old data at all.
// A "COPY" patch carries the new file as its data, which the installer's copy-patch takes whole
// (the library's own apply of "COPY" copies the source, for patches of equal sizes).
TEST(PatchWriter, Bsd0AndCopyPatchesApplyThroughTheLibrary) {
  const Bytes same = Random(1000, 3);
  Bytes changed = same;
  changed[500] ^= 0x40;
  const struct Writer {
    const char* name;
    bool (*write)(const uint8_t*, size_t, const uint8_t*, size_t, Bytes*, std::string*);
    const char* type;
    bool carriesTarget;  // the transform data are the new file
  } writers[] = {{"BSD0", Corvanta::ArchiveTools::WriteBsd0Patch, "BSD0", false}, {"COPY", Corvanta::ArchiveTools::WriteCopyPatch, "COPY", true}};
  const Case cases[] = {{"one changed byte", same, changed},
                        {"random", Random(3000, 4), Random(3100, 5)},
                        {"from nothing", {}, FromText(kText)}};
  for (const Writer& writer : writers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
      Bytes patch;
      std::string error;
      ASSERT_TRUE(writer.write(c.source.data(), c.source.size(), c.target.data(), c.target.size(), &patch, &error))
          << error;
      std::unique_ptr<Corvanta::Patch::Patch> parsed(Corvanta::Patch::OpenFromMemory(patch.data(), patch.size()));
      ASSERT_NE(parsed, nullptr);
      const uint32_t type = parsed->GetTransformType();
      EXPECT_EQ(std::memcmp(&type, writer.type, 4), 0);
      EXPECT_TRUE(parsed->VerifySource(c.source.data(), c.source.size(), nullptr));
      Bytes result(c.target.size());
      if (writer.carriesTarget) {
        size_t size = 0;
        const uint8_t* data = parsed->GetTransformData(&size);
        result.assign(data, data + size);
      } else {
        EXPECT_TRUE(parsed->Apply(c.source.data(), c.source.size(), result.data(), result.size()));
      }
      EXPECT_EQ(result, c.target);
    }
  }
  // Equal data pack to a few zero runs: 1000 zeros need 8 control bytes.
  EXPECT_EQ(Corvanta::ArchiveTools::PackBsd0(Bytes(1000, 0)).size(), 4u + 8u);
}

TEST(PatchWriter, PatchRefusesAnotherSourceAndTargetSize) {
  Bytes source = FromText(kText), target = FromText(kSecondLonger);
  Bytes patch;
  ASSERT_TRUE(Corvanta::ArchiveTools::WriteBsdpPatch(source.data(), source.size(), target.data(), target.size(), &patch, nullptr));
  Corvanta::Patch::Patch* parsed = Corvanta::Patch::OpenFromMemory(patch.data(), patch.size());
  ASSERT_NE(parsed, nullptr);
  Bytes other = source;
  other[3] ^= 1;
  std::string error;
  EXPECT_FALSE(parsed->VerifySource(other.data(), other.size(), &error));
  EXPECT_NE(error.find("MD5 mismatch"), std::string::npos) << error;
  Bytes result(target.size() + 1);
  EXPECT_FALSE(parsed->Apply(source.data(), source.size(), result.data(), target.size() + 1));
  delete parsed;
}

TEST(PatchWriter, RefusesSizesBeyondTheDifferenceNumbers) {
  // The sizes are checked before any byte is read, so no such buffer is needed.
  static const uint8_t byte = 0;
  Bytes out;
  std::string error;
  EXPECT_FALSE(Corvanta::ArchiveTools::WriteBsdiff40(&byte, size_t(1) << 31, &byte, 1, &out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(Corvanta::ArchiveTools::WriteBsdpPatch(&byte, 1, &byte, size_t(1) << 31, &out, &error));
}

}  // namespace
