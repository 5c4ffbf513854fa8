// A small entry's read, decode, check and write as one job of its writer's batch: every failure
// fails the file as the separate jobs of the graph do, with the same status, and leaves nothing
// half-written.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/FileTarget.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Test/FaultInjection.h"
#include "RepackTestSupport.h"
#include "Targets/TargetFixture.h"

namespace RepackTests {
namespace {

using namespace Corvanta::Installer;
using Corvanta::Jobs::JobGraph;
using Corvanta::Lock::RefPtr;
using Corvanta::Test::FaultInjection;
using Corvanta::Test::FileFault;

enum class Fault { kNone, kRead, kDamaged, kWrite };

class SmallEntryBatchTest : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    ASSERT_TRUE(GetInstallerJobController().Setup());
    GetInstallerJobController().GetStatusQueue().Clear();
    target = FileTarget::Create(resolution, &uninstall, "");
    source = std::make_unique<SourceArchive>(temp, std::vector<SourceFile>{{"Data\\packed.txt", data, true},
                                                                           {"Data\\plain.txt", data, false}});
  }
  void TearDown() override {
    source.reset();
    EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
    GetInstallerJobController().GetStatusQueue().Clear();
    TargetTest::TearDown();
  }

  // Changes one bit in the middle of the entry's stored bytes, or changes it back.
  void Flip(const std::string& name) {
    FileEntry entry{};
    ASSERT_TRUE(SFileGetFileEntry(source->handle, name.c_str(), nullptr, 0, nullptr, nullptr, &entry));
    ASSERT_TRUE(SFileCloseArchive(source->handle));
    std::fstream file(source->path, std::ios::in | std::ios::out | std::ios::binary);
    const std::streamoff at = std::streamoff(entry.position + entry.storedSize / 2);
    char byte = 0;
    file.seekg(at);
    file.get(byte);
    file.seekp(at);
    file.put(char(byte ^ 0x10));
    file.close();
    std::string error;
    ASSERT_TRUE(Corvanta::ArchiveTools::VrkPack::OpenArchive(source->path, &source->handle, &error)) << error;
  }

  // The entry into "Out.txt" (made empty first, as the conflict manager makes it) by the chain of
  // read, decompress when stored compressed, and write: as a graph of separate jobs, or as one job
  // of a batch. The most severe status the jobs reported.
  InstallerStatus Install(const std::string& name, bool batch, Fault fault) {
    temp.WriteFile("Out.txt", "");
    EXPECT_TRUE(GetInstallerJobController().Setup());  // resumes the pools the last failure cancelled
    InstallerEngine engine(GetInstallerJobController());
    JobGraph* graph = JobGraph::Create();
    RefPtr<HSFileJobData> raw = source->Open(name, kOpenRaw);
    int32_t index = -1;
    EXPECT_EQ(AddReadJob(graph, 5, raw.get(), index).level, InstallerStatus::kSuccess);
    if (SFileIsFileCompressed(raw->handle)) {
      EXPECT_EQ(AddDecompressJob(graph, 5, name.c_str(), nullptr, source->handle, 1, index, raw.get()).level,
                InstallerStatus::kSuccess);
    }
    WriteJobParams params;
    params.entryName = "Out.txt";
    params.sourceName = name;
    EXPECT_EQ(AddWriteJob(graph, 5, target, params, 1, index).level, InstallerStatus::kSuccess);
    const uint32_t writer = JobGraph::GetJob(graph, index)->GetPoolId();
    raw = nullptr;
    InstallerStatus result;
    {
      FaultInjection faults;
      if (fault == Fault::kRead) faults.FailFrom(FileFault::kRead, 1);
      if (fault == Fault::kWrite) faults.FailNth(FileFault::kWrite, 1);  // the data's, not the discard's
      EXPECT_TRUE(batch ? GetInstallerJobController().ScheduleInBatch(graph, writer, data.size())
                        : JobGraph::Submit(graph, &GetInstallerJobController()));
      JobGraph::Destroy(graph);
      result = engine.WaitForJobs(false);
    }
    engine.ClearStatusQueue();
    return result;
  }

  const std::string data = std::string(30000, 'a') + "the small entry's own bytes" + std::string(9000, 'z');
  FileTarget* target = nullptr;
  std::unique_ptr<SourceArchive> source;
};

TEST_F(SmallEntryBatchTest, FailuresFailTheFileAsTheSeparateJobsDo) {
  const struct {
    const char* label;
    const char* entry;
    Fault fault;
  } cases[] = {
      {"stored, no fault", "Data\\plain.txt", Fault::kNone},
      {"compressed, no fault", "Data\\packed.txt", Fault::kNone},
      {"stored, the source unreadable", "Data\\plain.txt", Fault::kRead},
      {"compressed, the source unreadable", "Data\\packed.txt", Fault::kRead},
      {"stored, damaged", "Data\\plain.txt", Fault::kDamaged},
      {"compressed, damaged", "Data\\packed.txt", Fault::kDamaged},
      {"stored, the write failing", "Data\\plain.txt", Fault::kWrite},
      {"compressed, the write failing", "Data\\packed.txt", Fault::kWrite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.fault == Fault::kDamaged) Flip(c.entry);
    const InstallerStatus separate = Install(c.entry, false, c.fault);
    const std::string separateOut = Corvanta::Test::TempDir::ReadFile(temp.Join("Out.txt"));
    const InstallerStatus batched = Install(c.entry, true, c.fault);
    const std::string batchedOut = Corvanta::Test::TempDir::ReadFile(temp.Join("Out.txt"));
    EXPECT_EQ(batched.level, separate.level);
    EXPECT_EQ(batched.message, separate.message);
    EXPECT_EQ(batched.action.kind, separate.action.kind);
    EXPECT_TRUE(batchedOut == separateOut) << batchedOut.size() << " bytes, not " << separateOut.size();
    if (c.fault == Fault::kNone) {
      EXPECT_EQ(batched.level, InstallerStatus::kSuccess) << batched.message;
      EXPECT_TRUE(batchedOut == data) << "the entry's bytes";
    } else {
      EXPECT_EQ(batched.level, InstallerStatus::kError);
      EXPECT_EQ(batchedOut.size(), 0u) << "half-written";
    }
    if (c.fault == Fault::kDamaged) Flip(c.entry);
  }
}

}  // namespace
}  // namespace RepackTests
