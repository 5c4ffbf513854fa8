#include <gtest/gtest.h>
#include <unistd.h>

#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/FaultInjection.h"
#include "RepackTestSupport.h"

namespace RepackTests {
namespace {

using namespace Corvanta::Installer;
using Corvanta::Jobs::JobGraph;
using Corvanta::Lock::RefPtr;

std::string Pattern(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 31 + seed) % 251);
  return bytes;
}

class DataJobsTest : public testing::Test {
 protected:
  DataJobsTest() {
    EXPECT_TRUE(GetInstallerJobController().Setup());
    GetInstallerJobController().GetStatusQueue().Clear();
    GetInstallLog().ClearInstallLog();
  }
  ~DataJobsTest() override {
    GetInstallerState().SetCurrentRepackTarget(nullptr);
    GetInstallerJobController().GetStatusQueue().Clear();
  }

  // Submits the graph and waits for it; the most severe status reported.
  InstallerStatus Run(JobGraph* graph) {
    EXPECT_TRUE(JobGraph::Submit(graph, &GetInstallerJobController()));
    JobGraph::Destroy(graph);
    InstallerEngine engine(GetInstallerJobController());
    InstallerStatus result = engine.WaitForJobs(false);
    engine.ClearStatusQueue();
    return result;
  }

  // The status queued by jobs run directly.
  InstallerStatus Queued() {
    InstallerStatus status;
    while (GetInstallerJobController().GetStatusQueue().Pop(status)) {
    }
    return status;
  }

  // A write job with a preset buffer, run directly.
  bool RunWrite(const std::string& data, WriteJobParams params) {
    RefPtr<WriteJob> job(new WriteJob(std::move(params), 12));
    RefPtr<RepackTargetData> targetData(new RepackTargetData(&target));
    RefPtr<ManagedBuffer> buffer(new ManagedBuffer(data.size()));
    std::copy(data.begin(), data.end(), buffer->data());
    EXPECT_TRUE(job->SetInput(0, targetData.get()));
    EXPECT_TRUE(job->SetInput(1, buffer.get()));
    return job->Execute();
  }

  Corvanta::Test::TempDir dir;
  RecordingTarget target;
};

// Stored files go read -> write, compressed ones read -> decompress -> write; a target that does not
// compress gets no compress job. Each entry holds exactly the source's bytes.
TEST_F(DataJobsTest, ChainsWriteTheSourceBytes) {
  const std::vector<SourceFile> files = {
      {"Data\\stored.bin", Pattern(70000, 1), false},
      {"Data\\packed.bin", Pattern(70000, 2), true},
      {"Data\\empty.bin", "", false},
  };
  SourceArchive source(dir, files);
  JobGraph* graph = JobGraph::Create();
  for (const SourceFile& f : files) {
    int32_t index = -1;
    ASSERT_EQ(AddReadJob(graph, 3, source.Open(f.name, kOpenRaw).get(), index).level, InstallerStatus::kSuccess);
    if (f.compressed) {
      ASSERT_EQ(AddDecompressJob(graph, 3, f.name.c_str(), nullptr, source.handle, 1, index).level,
                InstallerStatus::kSuccess);
    }
    const int32_t before = index;
    ASSERT_EQ(AddCompressJob(graph, 3, &target, uint32_t(f.bytes.size()), 0, 1, index).level, InstallerStatus::kSuccess);
    EXPECT_EQ(index, before);
    WriteJobParams params;
    params.entryName = f.name;
    ASSERT_EQ(AddWriteJob(graph, 3, &target, params, 1, index).level, InstallerStatus::kSuccess);
  }
  EXPECT_EQ(Run(graph).level, InstallerStatus::kSuccess);
  ASSERT_EQ(target.entries.size(), files.size());
  for (const SourceFile& f : files) {
    SCOPED_TRACE(f.name);
    auto entry = std::find_if(target.entries.begin(), target.entries.end(),
                              [&](const RecordingTarget::Entry& e) { return e.name == f.name; });
    ASSERT_NE(entry, target.entries.end());
    EXPECT_EQ(entry->size, f.bytes.size());
    EXPECT_TRUE(entry->bytes == f.bytes);
    EXPECT_TRUE(entry->closed);
  }
}

// Data of another length than expected are never written: the install stops with an ERROR rather
// than committing without the entry; a non-fatal target gets one warning line instead.
TEST_F(DataJobsTest, ExpectedSizeMismatchIsAnError) {
  WriteJobParams params;
  params.entryName = "Data\\a.bin";
  params.sourceName = "a.bin";
  params.expectedSize = 100;
  EXPECT_FALSE(RunWrite(std::string(90, 'x'), params));
  InstallerStatus status = Queued();
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_NE(status.message.find("Expected size to be 100 bytes but actual was 90 bytes"), std::string::npos)
      << status.message;
  EXPECT_TRUE(target.entries.empty());

  target.nonfatal = true;
  GetInstallerState().SetCurrentRepackTarget(&target);
  EXPECT_FALSE(RunWrite(std::string(90, 'x'), params));
  EXPECT_EQ(Queued().level, InstallerStatus::kSuccess);
  EXPECT_EQ(CountOf(InstallLogText(dir), "Expected size to be 100 bytes"), 1u);

  params.expectedSize = 90;
  params.zeroFill = 3;
  EXPECT_TRUE(RunWrite(std::string(90, 'x'), params));
  ASSERT_EQ(target.entries.size(), 1u);
  EXPECT_EQ(target.entries[0].bytes, std::string(90, 'x') + std::string(3, '\0'));
  EXPECT_EQ(target.entries[0].size, 93u);
}

// What the target answers for open, write and close: a refused close fails the job like a
// refused write, since the entry may not be complete; an entry whose write failed is dropped, never
// closed as if complete.
TEST_F(DataJobsTest, WriteJobReportsRefusals) {
  const struct {
    const char* name;
    InstallerStatus open, write, close;
    bool succeeds;
    int32_t level;
    const char* message;
    bool written;
    bool closed;
  } cases[] = {
      {"all accepted", {}, {}, {}, true, InstallerStatus::kSuccess, "", true, true},
      {"open refused", InstallerStatus::MakeError("no room"), {}, {}, false, InstallerStatus::kError, "no room", false,
       false},
      {"write refused", {}, InstallerStatus::MakeError("disk"), {}, false, InstallerStatus::kError, "disk", true, false},
      {"close refused", {}, {}, InstallerStatus::MakeError("flush"), false, InstallerStatus::kError, "flush", true,
       true},
      {"close warns", {}, {}, InstallerStatus::MakeWarning("late"), false, InstallerStatus::kError, "late", true, true},
      {"write first", {}, InstallerStatus::MakeError("disk"), InstallerStatus::MakeError("flush"), false,
       InstallerStatus::kError, "disk", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    target.entries.clear();
    target.openAnswer = c.open;
    target.writeAnswer = c.write;
    target.closeAnswer = c.close;
    WriteJobParams params;
    params.entryName = "b.dat";
    EXPECT_EQ(RunWrite("abc", params), c.succeeds);
    InstallerStatus status = Queued();
    EXPECT_EQ(status.level, c.level);
    EXPECT_EQ(status.message, c.message);
    EXPECT_EQ(!target.entries.empty() && target.entries[0].bytes == "abc", c.written);
    EXPECT_EQ(!target.entries.empty() && target.entries[0].closed, c.closed);
  }
}

// A read that fails once is read again; one that keeps failing gives up after three attempts with
// an ERROR naming the archive's folder, or for a non-fatal target with one warning line.
TEST_F(DataJobsTest, ReadJobRetriesThenGivesUp) {
  SourceArchive source(dir, {{"Data\\r.bin", Pattern(5000, 3), false}});
  const struct {
    const char* name;
    bool always;
    bool nonfatal;
  } cases[] = {{"failing once", false, false}, {"always failing", true, false}, {"non-fatal target", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetInstallLog().ClearInstallLog();
    target.nonfatal = c.nonfatal;
    GetInstallerState().SetCurrentRepackTarget(&target);
    RefPtr<ReadJob> job(new ReadJob(4));
    ASSERT_TRUE(job->SetInput(0, source.Open("Data\\r.bin", kOpenRaw).get()));
    bool ok;
    {
      Corvanta::Test::FaultInjection faults;
      if (c.always) {
        faults.FailFrom(Corvanta::Test::FileFault::kRead, 1);
      } else {
        faults.FailNth(Corvanta::Test::FileFault::kRead, 1);
      }
      ok = job->Execute();
    }
    InstallerStatus status = Queued();
    const std::string log = InstallLogText(dir);
    if (!c.always) {
      ASSERT_TRUE(ok);
      auto* read = static_cast<ManagedBuffer*>(job->GetOutput());
      EXPECT_EQ(std::string(reinterpret_cast<char*>(read->data()), read->GetCapacity()), Pattern(5000, 3));
      EXPECT_EQ(status.level, InstallerStatus::kSuccess);
      EXPECT_EQ(CountOf(log, "Retrying"), 0u);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(CountOf(log, "Error encountered. Retrying: "), 1u);
    if (c.nonfatal) {
      EXPECT_EQ(status.level, InstallerStatus::kSuccess);
      EXPECT_EQ(CountOf(log, "WARNING: error "), 1u);
      EXPECT_EQ(CountOf(log, "reading Data/r.bin from disk"), 1u);
    } else {
      EXPECT_EQ(status.level, InstallerStatus::kError);
      EXPECT_EQ(status.action.kind, InstallerStatus::kActionOpen);
      EXPECT_NE(status.message.find(dir.Path()), std::string::npos) << status.message;
      EXPECT_NE(status.message.find("(ReadJob::Execute)"), std::string::npos);
    }
  }
}

// A source cut short under an open archive: the missing bytes are a read failure, never a file
// handed on short.
TEST_F(DataJobsTest, ShortReadIsAnError) {
  SourceArchive source(dir, {{"Data\\cut.bin", Pattern(40000, 5), false}});
  FileEntry entry{};
  ASSERT_TRUE(SFileGetFileEntry(source.handle, "Data\\cut.bin", nullptr, 0, nullptr, nullptr, &entry));
  RefPtr<ReadJob> job(new ReadJob(4));
  ASSERT_TRUE(job->SetInput(0, source.Open("Data\\cut.bin", kOpenRaw).get()));
  ASSERT_EQ(truncate(source.path.c_str(), off_t(entry.position + entry.storedSize / 2)), 0);
  EXPECT_FALSE(job->Execute());
  EXPECT_EQ(Queued().level, InstallerStatus::kError);
}

// A refused connection is noted and stops the graph with the install-failed ERROR.
TEST_F(DataJobsTest, RefusedConnectionIsAnError) {
  JobGraph* graph = JobGraph::Create();
  int32_t index = 7;  // no such job
  InstallerStatus status = AddWriteJob(graph, 1, &target, WriteJobParams{}, 1, index);
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_EQ(status.message, MakeInstallFailedStatus());
  EXPECT_EQ(index, 7);
  JobGraph::Destroy(graph);
}

}  // namespace
}  // namespace RepackTests
