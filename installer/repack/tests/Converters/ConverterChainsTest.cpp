/*
 * Runs converters on worker jobs from packed source to finished entry and compares the bytes that
 * arrive. The fixture builds one source archive and the contents expected from it, then sets up
 * the job controller. Each run queues work through RepackSetup, waits for the engine and only then
 * looks at the target, since queueing alone proves nothing about the data.
 */
#include <gtest/gtest.h>

#include "Converters/ConverterFixture.h"
#include "Corvanta/Installer/Foundation/Ogg.h"
#include "Corvanta/Installer/Foundation/Test/OggFixture.h"
#include "PatchFixtures.h"

namespace RepackTests {
namespace {

namespace Patches = Corvanta::Installer::RepackTest;

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every converter through the real pools, into a plain-file target and into an archive target:
// the entry holds what the converter makes of its inputs.
class ConverterChainsTest : public ConverterTest {
 protected:
  ConverterChainsTest() {
    const std::vector<uint8_t> ogg = Corvanta::Installer::Test::EncodeSine(22050, 1, 22050);
    Corvanta::Util::ByteBuffer wavImage;
    EXPECT_TRUE(ConvertOggToWav(ogg.data(), uint32_t(ogg.size()), &wavImage));
    wav.assign(reinterpret_cast<const char*>(wavImage.data()), wavImage.size);
    const std::vector<uint8_t> oldBytes = Patches::Text(40000, 1);
    std::vector<uint8_t> newBytes = oldBytes;
    // Overwrites 41 bytes, at 0, 997 and so on up to 39880, so old and new keep the same length
    // and differ in scattered places.
    for (size_t i = 0; i < newBytes.size(); i += 997) newBytes[i] = '#';
    old = AsText(oldBytes);
    changed = AsText(newBytes);
    // The last field chooses compressed or stored packing; the Ogg data is stored, so its chain
    // starts without a decompression step. The text member is initialised before this body runs
    // and is ready here.
    PushSource({{"packed.txt", text, true},
                {"tone.ogg", AsText(ogg), false},
                {"copy.patch", AsText(Patches::CopyPatch(oldBytes)), true},
                {"old.txt", old, true},
                {"diff.patch", AsText(Patches::DifferencePatch(oldBytes, newBytes)), true}});
    EXPECT_TRUE(GetInstallerJobController().Setup());
  }

  const std::string text = Text(30000);
  std::string wav;
  std::string old;
  std::string changed;
};

TEST_F(ConverterChainsTest, EveryConverterInstallsItsEntry) {
  struct Case {
    const char* type;
    const char* input0;
    const char* input1;
    const std::string& expected;
  } cases[] = {
      {"raw", "packed.txt", "", text},       {"vrkcopy", "packed.txt", "", text},
      {"ogg", "tone.ogg", "", wav},          {"copypatch", "copy.patch", "", old},
      {"patch", "old.txt", "diff.patch", changed},
  };
  for (bool intoArchive : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.type) + (intoArchive ? " into an archive" : " into a file"));
      CallLogTarget file;
      VRKTarget* archive = intoArchive ? MakeArchiveTarget(std::string(c.type) + ".vrk") : nullptr;
      // The cast gives both arms the type RepackTarget&, so the setup refers to the chosen target
      // itself.
      RepackSetup setup(archive ? static_cast<RepackTarget&>(*archive) : file);
      setup.names[0] = c.input0;
      setup.names[1] = c.input1;
      const InstallerStatus built = setup.Run(c.type);
      EXPECT_EQ(built.level, InstallerStatus::kSuccess) << built.message;
      // The jobs write into a target declared inside this loop, so they must finish before the
      // iteration ends.
      const InstallerStatus ran = GetInstallerEngine().WaitForJobs(false);
      EXPECT_EQ(ran.level, InstallerStatus::kSuccess) << ran.message;
      if (!archive) {
        EXPECT_TRUE(file.bytes == c.expected);
        EXPECT_EQ(CountOf(file.calls, "close"), 1u) << file.calls;
        continue;
      }
      ASSERT_EQ(archive->ReleaseTarget().level, InstallerStatus::kSuccess);
      ArchiveHandle written = 0;
      ASSERT_TRUE(SFileOpenArchive(targetPath.c_str(), 9000, 0, &written));
      void* data = nullptr;
      uint64_t size = 0;
      ASSERT_TRUE(SFileLoadWholeFile(written, "Out\\entry.bin", &data, &size, 0, 0));
      EXPECT_TRUE(std::string(static_cast<const char*>(data), size_t(size)) == c.expected);
      SFileFreeBuffer(data);
      ArchiveFileHandle* cell = nullptr;
      ASSERT_NE(SFileOpenFileEx(written, "Out\\entry.bin", nullptr, 0, &cell, nullptr, -1), 0u);
      // For vrkcopy the compression comes over with the stored blocks of packed.txt; nothing is
      // compressed anew.
      EXPECT_TRUE(SFileIsFileCompressed(cell));
      EXPECT_TRUE(SFileCloseFile(cell));
      EXPECT_TRUE(SFileCloseArchive(written));
    }
  }
}

// An expected size is compared whole: one 4 GiB above the data's length is no match.
TEST_F(ConverterChainsTest, ExpectedSizeIsComparedInFull) {
  // With 1 << 32 added, 30000 becomes 4294997296, whose low 32 bits are still 30000: a comparison
  // cut to 32 bits would pass it.
  for (int64_t above : {int64_t(0), int64_t(1) << 32}) {
    SCOPED_TRACE(above);
    ASSERT_TRUE(GetInstallerJobController().Setup());  // a failure before leaves the pools cancelled
    CallLogTarget file;
    RepackSetup setup(file);
    setup.names[0] = "packed.txt";
    setup.expectedSize = int64_t(text.size()) + above;
    // A wrong size does not stop the queueing; the mismatch surfaces as an error from WaitForJobs,
    // before any byte reaches the target.
    EXPECT_EQ(setup.Run("raw").level, InstallerStatus::kSuccess);
    const InstallerStatus ran = GetInstallerEngine().WaitForJobs(false);
    EXPECT_EQ(ran.level, above ? InstallerStatus::kError : InstallerStatus::kSuccess) << ran.message;
    EXPECT_EQ(file.bytes.size(), above ? 0u : text.size());
  }
}

}  // namespace
}  // namespace RepackTests
