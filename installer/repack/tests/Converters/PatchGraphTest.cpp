#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Converters/ConverterFixture.h"

namespace RepackTests {
namespace {

// A patch chain queues only the reading of its first patch and the set-up job, which extends the
// chain once it has the patch's bytes; a first patch too large for memory streams alone.
class PatchGraphTest : public ConverterTest {
 protected:
  PatchGraphTest() {
    PushSource({{"old.txt", Text(5000), true}, {"Base\\small.patch", Text(3000), true}});
    std::filesystem::create_directories(dir.Join("Source/Base"));
    GetInstallerState().sourcePath = PathToWindows(dir.Join("Source")) + "\\";
  }

  // A loose patch file of this size below the source path that takes no room on disk.
  void MakeSparse(const std::string& name, off_t size) {
    const std::string path = dir.Join("Source/Base/" + name);
    dir.WriteFile("Source/Base/" + name, "");
    ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
  }
};

TEST_F(PatchGraphTest, FirstPatchSizeDecidesBetweenTheSetUpGraphAndTheStream) {
  MakeSparse("at.patch", 104857600);
  MakeSparse("over.patch", 104857601);
  GetInstallerState().basePath = "Base\\";
  struct Case {
    const char* label;
    const char* firstPatch;
    int32_t index;  // of the first patch among the inputs
    std::string shape;
  } cases[] = {
      {"compressed in an archive", "small.patch", 1, "read dcmp psup | 0>1@1 1>2@0"},
      {"after an empty input", "small.patch", 3, "read dcmp psup | 0>1@1 1>2@0"},
      {"exactly 100 MiB", "at.patch", 1, "read psup | 0>1@0"},
      {"one byte more", "over.patch", 1, "cppt alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CallLogTarget target;
    RecordingSubmission recorder;
    RepackSetup setup(target);
    setup.names[0] = "old.txt";
    setup.names[size_t(c.index)] = c.firstPatch;
    const InstallerStatus status = setup.Run("patch");
    EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
    EXPECT_EQ(recorder.shapes, std::vector<std::string>{c.shape});
  }
}

// A first patch found nowhere is the lookup's ERROR, and nothing is queued; the old file need not
// be found before the first patch says it is needed.
TEST_F(PatchGraphTest, UnresolvedInputs) {
  struct Case {
    const char* label;
    const char* oldFile;
    const char* patch;
    InstallerStatus::Level level;
    size_t queued;
  } cases[] = {
      {"missing patch", "old.txt", "absent.patch", InstallerStatus::kError, 0},
      {"missing old file", "absent.txt", "Base\\small.patch", InstallerStatus::kSuccess, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CallLogTarget target;
    RecordingSubmission recorder;
    RepackSetup setup(target);
    setup.names[0] = c.oldFile;
    setup.names[1] = c.patch;
    const InstallerStatus status = setup.Run("patch");
    EXPECT_EQ(status.level, c.level) << status.message;
    EXPECT_EQ(recorder.shapes.size(), c.queued);
    if (c.level == InstallerStatus::kError) {
      EXPECT_NE(status.message.find("absent.patch"), std::string::npos) << status.message;
    }
  }
}

}  // namespace
}  // namespace RepackTests
