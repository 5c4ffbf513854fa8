// The demo's pack and read-back steps on the installer's job controller: a run packs and reads
// every file back, a failing file fails the step, and a stop request ends it with CANCEL and
// without an archive.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Corvanta/Installer/Bridge.h"
#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/Progress.h"
#include "Corvanta/System.h"
#include "Corvanta/Test/TempDir.h"
#include "PackJobs.h"

namespace {

namespace fs = std::filesystem;
using Corvanta::Installer::InstallerStatus;

// Runs every call where it is posted; stops the engine once the bar reaches stopAt.
class StoppingBridge : public Corvanta::Installer::Bridge {
 public:
  void ProgressSheetUpdateBar(float value, const char*) override {
    last = value;
    // The new value goes into last before the test against stopAt, so last also holds the value
    // that triggered the stop. Later updates at or above the threshold call Stop again.
    if (value >= stopAt) Corvanta::Installer::GetInstallerEngine().Stop();
  }
  // The default lies above the values the bar reaches in a full run, so a test that leaves it
  // alone is not stopped. Both members are atomic because an update runs on whichever thread posts
  // it.
  std::atomic<float> stopAt{2.0f};
  std::atomic<float> last{0.0f};
};

// Sets up what the tests share: a temporary folder with an empty target folder in it, and the
// process-wide engine, bridge, byte budget and bundle parent. Since those outlive a test, TearDown
// puts each back, and a new test that changes another global must restore it there too.
class PackPipeline : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    Corvanta::Installer::GetInstallerEngine().Reset();
    Corvanta::Installer::SetBridge(&bridge);
    Corvanta::System::SetBundleParentOverride(temp.c_str());  // the demo's log
    fs::create_directory(target());
  }
  void TearDown() override {
    // The stop test lowers the budget to 1; without this the tests after it in the process would
    // run under that limit.
    Corvanta::Installer::GetInstallerJobController().SetByteBudget(Corvanta::Installer::InstallerJobController::kDefaultByteBudget);
    // The bridge is a member of the fixture and dies with it, so the global pointer has to be
    // cleared before then.
    Corvanta::Installer::SetBridge(nullptr);
    Corvanta::System::SetBundleParentOverride("");
    Corvanta::Installer::GetInstallerEngine().Reset();
  }
  std::string target() const { return temp.Join("target"); }

  // The files below the folder, relative to it.
  static std::vector<std::string> FilesOf(const std::string& folder) {
    // Directory iteration has no fixed order, so tests may rely on the names and their number but
    // not on their sequence.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
    return files;
  }
  // What the target folder holds.
  std::vector<std::string> TargetEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target())) names.push_back(entry.path().filename().string());
    return names;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count as well:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  StoppingBridge bridge;
};

TEST_F(PackPipeline, PacksReadsBackAndReportsEveryFile) {
  const std::vector<std::string> files = FilesOf(CORVANTA_DEMO_PAYLOAD);
  // An empty list would let the per-file counts below match at 0 without a single file packed, so
  // the test ends here instead.
  ASSERT_FALSE(files.empty());
  testing::internal::CaptureStdout();
  InstallerStatus status = Demo::Pack(CORVANTA_DEMO_PAYLOAD, target(), files);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  // Comparing the whole listing also catches a temporary file left beside the archive.
  EXPECT_EQ(TargetEntries(), std::vector<std::string>{Demo::kArchiveName});
  EXPECT_EQ(Count(out, "packed   ["), files.size()) << out;
  EXPECT_EQ(Count(out, "read     ["), files.size()) << out;
  EXPECT_EQ(Count(out, "every MD5 matches"), 1u) << out;
  // Both steps ran their whole ranges, one after the other.
  EXPECT_NEAR(Corvanta::Installer::GetProgressStack().GetLastReported(), Demo::kReadBackStep.offset + Demo::kReadBackStep.size, 0.002f);
  // The bridge must have received the final position too, not only the progress stack.
  EXPECT_NEAR(bridge.last.load(), Demo::kReadBackStep.offset + Demo::kReadBackStep.size, 0.002f);
}

TEST_F(PackPipeline, AFileThatCannotBeReadFailsThePackAndLeavesNoArchive) {
  std::vector<std::string> files = FilesOf(CORVANTA_DEMO_PAYLOAD);
  // The missing file comes last in the list, after files that can be read.
  files.push_back("Missing/None.txt");
  testing::internal::CaptureStderr();
  InstallerStatus status = Demo::Pack(CORVANTA_DEMO_PAYLOAD, target(), files);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_NE(status.message.find("Missing/None.txt"), std::string::npos) << status.message;
  EXPECT_NE(err.find("Missing/None.txt"), std::string::npos) << err;
  EXPECT_TRUE(TargetEntries().empty());
}

TEST_F(PackPipeline, AnEarlierArchiveStaysUntilANewOneIsCompleteAndChecked) {
  const std::string earlier = target() + "/" + Demo::kArchiveName;
  std::ofstream(earlier) << "the archive of an earlier install";
  // Opens the file anew at each call, so it gives the content on disk at that moment.
  auto bytes = [&] {
    std::ifstream in(earlier, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::vector<std::string> files = FilesOf(CORVANTA_DEMO_PAYLOAD);
  files.push_back("Missing/None.txt");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Demo::Pack(CORVANTA_DEMO_PAYLOAD, target(), files).level, InstallerStatus::kError);
  (void)testing::internal::GetCapturedStderr();
  EXPECT_EQ(bytes(), "the archive of an earlier install");
  EXPECT_EQ(TargetEntries(), std::vector<std::string>{Demo::kArchiveName}) << "no temporary or trash name is left";

  // With the missing name gone, the same list succeeds. The engine is not reset in between: a pack
  // that failed, unlike one that was stopped, is followed directly by another here.
  files.pop_back();
  testing::internal::CaptureStdout();
  InstallerStatus status = Demo::Pack(CORVANTA_DEMO_PAYLOAD, target(), files);
  (void)testing::internal::GetCapturedStdout();
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  EXPECT_NE(bytes(), "the archive of an earlier install");
  EXPECT_EQ(TargetEntries(), std::vector<std::string>{Demo::kArchiveName});
}

TEST_F(PackPipeline, AStopWhilePackingCancelsAndRemovesThePartialArchive) {
  const std::string source = temp.Join("source");
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i) {
    files.push_back("file" + std::to_string(i) + ".bin");
    fs::create_directories(source);
    // Each file gets its own size and letter: file0.bin is 4096 times 'a', file19.bin 4115 times
    // 't'.
    std::ofstream(source + "/" + files.back()) << std::string(4096 + i, char('a' + i));
  }
  // One graph at a time, so the stop that the first finished file asks for ends the scheduling.
  Corvanta::Installer::GetInstallerJobController().SetByteBudget(1);
  // Half of one file's share of the pack step: with 20 files a share is size / 20 and the
  // threshold size / 40, so the first finished file already crosses it.
  bridge.stopAt = 0.5f * Demo::kPackStep.size / float(files.size());
  testing::internal::CaptureStdout();
  InstallerStatus status = Demo::Pack(source, target(), files);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status.level, InstallerStatus::kCancel);
  // Exactly one line shows that the first file was completed and that no other followed the stop.
  EXPECT_EQ(Count(out, "packed   ["), 1u) << out;
  EXPECT_TRUE(TargetEntries().empty());

  // The pools the stop cancelled work again for the next run.
  Corvanta::Installer::GetInstallerEngine().Reset();
  // Back above the bar's range, or this run would be stopped at its first file as well. The byte
  // budget stays at 1 until TearDown.
  bridge.stopAt = 2.0f;
  testing::internal::CaptureStdout();
  status = Demo::Pack(source, target(), files);
  (void)testing::internal::GetCapturedStdout();
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  EXPECT_EQ(TargetEntries(), std::vector<std::string>{Demo::kArchiveName});
}

}  // namespace
