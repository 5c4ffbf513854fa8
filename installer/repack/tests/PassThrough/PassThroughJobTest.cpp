#include <gtest/gtest.h>

#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/FaultInjection.h"
#include "RepackTestSupport.h"

namespace RepackTests {
namespace {

using namespace Corvanta::Installer;
using Corvanta::Lock::RefPtr;

class PassThroughJobTest : public testing::Test {
 protected:
  PassThroughJobTest() { GetInstallerJobController().GetStatusQueue().Clear(); }
  ~PassThroughJobTest() override { GetInstallerJobController().GetStatusQueue().Clear(); }

  InstallerStatus Queued() {
    InstallerStatus status;
    while (GetInstallerJobController().GetStatusQueue().Pop(status)) {
    }
    return status;
  }

  bool RunPassThrough(const SourceArchive& source, const std::string& name) {
    RefPtr<PassThroughJob> job(new PassThroughJob(&target, "Out\\" + name, 0.0f, 9));
    EXPECT_TRUE(job->SetInput(0, source.Open(name, 0).get()));
    return job->Execute();
  }

  Corvanta::Test::TempDir dir;
  RecordingTarget target;
};

// Decoded bytes in chunks: an empty input, one of exactly one chunk, and one chunk and a byte.
TEST_F(PassThroughJobTest, CopiesDecodedInputInChunks) {
  const size_t chunk = PassThroughJob::kChunkSize;
  std::string big(chunk + 1, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i % 253);
  SourceArchive source(dir, {{"empty", "", false}, {"one", big.substr(0, chunk), true}, {"more", big, true}});
  const struct {
    const char* name;
    size_t size;
    int writes;
  } cases[] = {{"empty", 0, 0}, {"one", chunk, 1}, {"more", chunk + 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    target.entries.clear();
    EXPECT_TRUE(RunPassThrough(source, c.name));
    EXPECT_EQ(Queued().level, InstallerStatus::kSuccess);
    ASSERT_EQ(target.entries.size(), 1u);
    EXPECT_EQ(target.entries[0].size, c.size);
    EXPECT_EQ(target.entries[0].writes, c.writes);
    EXPECT_TRUE(target.entries[0].bytes == big.substr(0, c.size));
    EXPECT_TRUE(target.entries[0].closed);
  }
}

// The entry is finished only by its close: a refused close stops the install.
TEST_F(PassThroughJobTest, RefusedCloseIsAnError) {
  SourceArchive source(dir, {{"a", "abc", false}});
  target.closeAnswer = InstallerStatus::MakeError("flush failed");
  EXPECT_FALSE(RunPassThrough(source, "a"));
  InstallerStatus status = Queued();
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(status.message, "flush failed");
}

// A refused open ends the job before anything is read; every refused write is reported, and no
// read failure follows them.
TEST_F(PassThroughJobTest, RefusedOpenAndWrites) {
  SourceArchive source(dir, {{"a", "abc", false}});
  target.openAnswer = InstallerStatus::MakeError("no room");
  EXPECT_FALSE(RunPassThrough(source, "a"));
  EXPECT_EQ(Queued().message, "no room");
  EXPECT_TRUE(target.entries.empty());

  target.openAnswer = {};
  target.writeAnswer = InstallerStatus::MakeError("disk full");
  EXPECT_TRUE(RunPassThrough(source, "a"));
  InstallerStatus status = Queued();
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(status.message, "disk full");
}

// Reads that keep failing end in the media ERROR, and the entry is dropped.
TEST_F(PassThroughJobTest, FailingReadsReportAMediaError) {
  SourceArchive source(dir, {{"a", std::string(9000, 'q'), true}});
  bool ok;
  {
    Corvanta::Test::FaultInjection faults;
    faults.FailFrom(Corvanta::Test::FileFault::kRead, 1);
    ok = RunPassThrough(source, "a");
  }
  EXPECT_FALSE(ok);
  InstallerStatus status = Queued();
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_NE(status.message.find("(PassThroughJob::Execute)"), std::string::npos) << status.message;
  ASSERT_EQ(target.entries.size(), 1u);
  // Dropped, not closed: an entry that lacks bytes must never look complete.
  EXPECT_FALSE(target.entries[0].closed);
}

}  // namespace
}  // namespace RepackTests
