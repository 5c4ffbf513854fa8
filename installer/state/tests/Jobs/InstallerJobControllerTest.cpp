#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Installer/State/RepackTarget.h"
#include "Jobs/TestJobs.h"

namespace InstallerJobTests {
namespace {

using namespace Corvanta::Installer;
using Corvanta::Jobs::JobGraph;
using Corvanta::Jobs::MakePoolId;

uint32_t fakeCpus = 1;
uint32_t FakeCpuCount() { return fakeCpus; }

// Runs the controller until no work remains.
void Drain(InstallerJobController& controller) {
  while (controller.Update()) (void)controller.WaitForWork(1000000000);
}

// The processing pool keeps two processors free; plain-file targets get about one writer for
// three processors, each a pool of one thread after the three.
TEST(InstallerJobController, PoolsFollowTheProcessorCount) {
  const struct {
    uint32_t cpus;
    int32_t processingThreads;
    int32_t fileWriters;
  } cases[] = {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 2, 1}, {6, 4, 2}, {8, 6, 2}, {15, 13, 4}, {64, 62, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cpus << " processors");
    fakeCpus = c.cpus;
    InstallerJobController controller(&FakeCpuCount);
    ASSERT_TRUE(controller.Setup());
    ASSERT_EQ(controller.GetPoolCount(), 2 + c.fileWriters);
    EXPECT_EQ(controller.GetFileWriterCount(), c.fileWriters);
    EXPECT_EQ(controller.GetPool(controller.GetReadPool())->GetThreadCount(), 1);
    EXPECT_EQ(controller.GetPool(controller.GetProcessingPool())->GetThreadCount(), c.processingThreads);
    for (int32_t pool = controller.GetWritePool(); pool < controller.GetPoolCount(); ++pool)
      EXPECT_EQ(controller.GetPool(pool)->GetThreadCount(), 1) << "pool " << pool;
  }
}

// A target whose opens each have a file of their own spreads its entries over the writers, one
// file (in any letter case, by any spelling of its path) always on one writer so that its writes
// keep their order; any other target, and every target with one writer, keeps the job's own code.
TEST(InstallerJobController, WritesOfPlainFilesSpreadOverTheWritersByName) {
  struct Target final : RepackTarget {
    explicit Target(bool concurrent) : RepackTarget({}, nullptr), concurrent(concurrent) {}
    bool TakesConcurrentWrites() const override { return concurrent; }
    bool IsWholeFileTarget() override { return true; }
    InstallerStatus ConflictCheck(const char*) override { return {}; }
    InstallerStatus ConflictCheckTarget() override { return {}; }
    OpenResult Open(const char*, const char*, uint32_t, const char*, uint32_t) override { return {}; }
    InstallerStatus Write(ArchiveFileHandle*, const void*, uint32_t, int64_t) override { return {}; }
    InstallerStatus Close(ArchiveFileHandle*) override { return {}; }
    InstallerStatus Discard(ArchiveFileHandle*) override { return {}; }
    InstallerStatus Preflight(const char*) override { return {}; }
    InstallerStatus Postflight(const char*) override { return {}; }
    InstallerStatus ReleaseTarget() override { return {}; }
    float GetDurationFactor() override { return 1; }
    float GetDiskSpaceFactor() override { return 1; }
    bool concurrent;
  } plain(true), archive(false);

  fakeCpus = 15;
  InstallerJobController controller(&FakeCpuCount);
  ASSERT_TRUE(controller.Setup());
  std::set<int32_t> pools;
  for (int i = 0; i < 64; ++i) {
    const std::string name = "Data\\File" + std::to_string(i) + ".dat";
    const uint32_t code = controller.WriteCodeFor(&plain, name, kJobPassThrough);
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(uint8_t(c)));
    EXPECT_EQ(controller.WriteCodeFor(&plain, upper, kJobPassThrough), code) << name;
    // The same file by another spelling of its path.
    EXPECT_EQ(controller.WriteCodeFor(&plain, "Data/./File" + std::to_string(i) + ".dat", kJobWrite), code) << name;
    EXPECT_EQ(controller.WriteCodeFor(&archive, name, kJobPassThrough), kJobPassThrough);
    EXPECT_EQ(controller.WriteCodeFor(nullptr, name, kJobCopyPatch), kJobCopyPatch);
    RefPtr<TestJob> job = MakeJob(controller, code);
    ASSERT_TRUE(controller.Schedule(job.get()));
    for (int32_t pool = 0; pool < controller.GetPoolCount(); ++pool)
      if (controller.GetPendingCount(pool) == 1) pools.insert(pool);
    controller.CancelAll();
    controller.Resume();
  }
  // Every writer gets some of 64 names, and nothing but a writer gets one.
  EXPECT_EQ(pools.size(), size_t(controller.GetFileWriterCount()));
  for (int32_t pool : pools) EXPECT_GE(pool, controller.GetWritePool());

  fakeCpus = 2;
  InstallerJobController single(&FakeCpuCount);
  ASSERT_TRUE(single.Setup());
  EXPECT_EQ(single.WriteCodeFor(&plain, "Data\\File1.dat", kJobWrite), kJobWrite);
  EXPECT_EQ(single.WriteCodeFor(&plain, "Data\\File2.dat", kJobPassThrough), kJobPassThrough);
}

// Every code lands in its pool; unmapped codes in the read pool. The copy-patch job writes into
// its target and so shares the write pool with the other writers of targets.
TEST(InstallerJobController, CodeTableSendsEachJobTypeToItsPool) {
  InstallerJobController controller(&FourCpus);
  ASSERT_TRUE(controller.Setup());
  const struct {
    const char* code;
    int32_t pool;  // 0 read, 1 processing, 2 write
  } cases[] = {
      {"read", 0}, {"mird", 2}, {"dcmp", 1}, {"cmpr", 1}, {"psup", 1}, {"ptch", 1}, {"ogwa", 1},
      {"blke", 1}, {"writ", 2}, {"zwrt", 2}, {"psst", 2}, {"locf", 2}, {"cppt", 2}, {"abcd", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    uint32_t code = (uint32_t(uint8_t(c.code[0])) << 24) | (uint32_t(uint8_t(c.code[1])) << 16) |
                    (uint32_t(uint8_t(c.code[2])) << 8) | uint32_t(uint8_t(c.code[3]));
    RefPtr<TestJob> job = MakeJob(controller, code);
    ASSERT_TRUE(controller.Schedule(job.get()));
    for (int32_t pool = 0; pool < 3; ++pool)
      EXPECT_EQ(controller.GetPendingCount(pool), pool == c.pool ? 1 : 0) << "pool " << pool;
    controller.CancelAll();  // drops the pending job
    controller.Resume();
  }
}

// A later Setup makes no pool and keeps the table; it only clears a cancel.
TEST(InstallerJobController, SecondSetupOnlyResumes) {
  InstallerJobController controller(&FourCpus);
  ASSERT_TRUE(controller.Setup());
  controller.CancelAll();
  ASSERT_TRUE(AnyPoolCancelling(controller));
  ASSERT_TRUE(controller.Setup());
  EXPECT_FALSE(AnyPoolCancelling(controller));
  EXPECT_EQ(controller.GetPoolCount(), 3);
  RefPtr<TestJob> job = MakeJob(controller, kJobWrite);
  ASSERT_TRUE(controller.Schedule(job.get()));
  EXPECT_EQ(controller.GetPendingCount(controller.GetWritePool()), 1);
  Drain(controller);
  EXPECT_EQ(job->runs, 1);
}

TEST(InstallerJobController, SetQueueLimitsRefusesInvertedOrNegativeLimits) {
  const struct {
    const char* name;
    int32_t low, high;
    bool accepted;
  } cases[] = {
      {"install run's", 50, 200, true},
      {"inverted", 200, 50, false},
      {"negative", -1, 10, false},
      {"zero", 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerJobController controller(&FourCpus);
    ASSERT_TRUE(controller.SetQueueLimits(5, 10));
    EXPECT_EQ(controller.SetQueueLimits(c.low, c.high), c.accepted);
    EXPECT_EQ(controller.GetLowLimit(), c.accepted ? c.low : 5);
    EXPECT_EQ(controller.GetHighLimit(), c.accepted ? c.high : 10);
  }
}

// The pending count is the fullest pool's, not the sum; before any limits are set one waiting job
// is above the high limit and only none is at the low one.
TEST(InstallerJobController, PendingCountIsTheFullestPool) {
  InstallerJobController controller(&FourCpus);
  ASSERT_TRUE(controller.Setup());
  EXPECT_TRUE(controller.IsBelowLowLimit());
  EXPECT_FALSE(controller.IsAboveHighLimit());
  std::vector<RefPtr<TestJob>> jobs;
  const struct {
    uint32_t code;
    int count;
  } load[] = {{kJobRead, 3}, {kJobDecompress, 7}, {kJobWrite, 2}};
  for (const auto& l : load) {
    for (int i = 0; i < l.count; ++i) {
      jobs.push_back(MakeJob(controller, l.code));
      ASSERT_TRUE(controller.Schedule(jobs.back().get()));
      if (jobs.size() == 1) {
        EXPECT_TRUE(controller.IsAboveHighLimit()) << "one waiting job, limits 0";
        EXPECT_FALSE(controller.IsBelowLowLimit());
      }
    }
  }
  EXPECT_EQ(controller.GetPendingCount(), 7);
  ASSERT_TRUE(controller.SetQueueLimits(7, 8));
  EXPECT_TRUE(controller.IsBelowLowLimit());
  EXPECT_FALSE(controller.IsAboveHighLimit());
  ASSERT_TRUE(controller.SetQueueLimits(6, 6));
  EXPECT_FALSE(controller.IsBelowLowLimit());
  EXPECT_TRUE(controller.IsAboveHighLimit());
  Drain(controller);
}

// A failing middle job of a chain queues exactly its status; the rest of the chain is skipped.
TEST(InstallerJobController, FailingMiddleJobQueuesItsStatusAndSkipsTheRest) {
  InstallerJobController controller(&FourCpus);
  ASSERT_TRUE(controller.Setup());
  const InstallerStatus failure(InstallerStatus::kError, "cannot inflate a.dat",
                                {InstallerStatus::kActionOpen, "a.dat"});
  RefPtr<TestJob> read = MakeJob(controller, kJobRead, [](TestJob& job) {
    job.SetOutput(new ManagedBuffer(16));
    return true;
  });
  RefPtr<TestJob> inflate = MakeJob(
      controller, kJobDecompress,
      [&](TestJob& job) {
        job.ReportError(failure);
        return false;
      },
      1);
  RefPtr<TestJob> write = MakeJob(controller, kJobWrite, {}, 1);
  JobGraph* graph = JobGraph::Create();
  ASSERT_EQ(JobGraph::AddJob(graph, read.get()), 0);
  ASSERT_EQ(JobGraph::AddJob(graph, inflate.get()), 1);
  ASSERT_EQ(JobGraph::AddJob(graph, write.get()), 2);
  ASSERT_TRUE(JobGraph::Connect(graph, 0, 1, 0));
  ASSERT_TRUE(JobGraph::Connect(graph, 1, 2, 0));
  ASSERT_TRUE(JobGraph::Submit(graph, &controller));
  JobGraph::Destroy(graph);
  Drain(controller);

  EXPECT_EQ(inflate->runs, 1);
  EXPECT_EQ(write->runs, 0);
  EXPECT_TRUE(write->IsSkipped());
  InstallerStatus queued;
  ASSERT_TRUE(controller.GetStatusQueue().Pop(queued));
  EXPECT_EQ(queued.level, failure.level);
  EXPECT_EQ(queued.message, failure.message);
  EXPECT_EQ(queued.action.kind, failure.action.kind);
  EXPECT_EQ(std::string(queued.action.text.c_str()), "a.dat");
  EXPECT_FALSE(controller.GetStatusQueue().Pop(queued)) << "one status only";
}

// A failure of a non-fatal target: a line in the install log, no status, and the rest of the chain
// is neither run nor handed a placeholder.
TEST(InstallerJobController, SetErrorDetachesTheRestOfTheChain) {
  InstallerJobController controller(&FourCpus);
  ASSERT_TRUE(controller.Setup());
  GetInstallLog().ClearInstallLog();
  RefPtr<TestJob> read = MakeJob(controller, kJobRead, [](TestJob& job) {
    job.SetError("Skipped optional.dat: it could not be read");
    return false;
  });
  RefPtr<TestJob> write = MakeJob(controller, kJobWrite, {}, 1);
  JobGraph* graph = JobGraph::Create();
  ASSERT_EQ(JobGraph::AddJob(graph, read.get()), 0);
  ASSERT_EQ(JobGraph::AddJob(graph, write.get()), 1);
  ASSERT_TRUE(JobGraph::Connect(graph, 0, 1, 0));
  ASSERT_TRUE(JobGraph::Submit(graph, &controller));
  JobGraph::Destroy(graph);
  Drain(controller);

  EXPECT_EQ(write->runs, 0);
  EXPECT_FALSE(write->IsSkipped());
  EXPECT_EQ(write->GetInput(0), nullptr);
  EXPECT_FALSE(write->IsQueued());
  EXPECT_TRUE(controller.GetStatusQueue().Empty());
  EXPECT_FALSE(GetInstallLog().IsInstallLogEmpty());
  GetInstallLog().ClearInstallLog();
}

// Popping merges: level and message always, the action only into a status that has none.
TEST(InstallerJobController, PopKeepsAnActionTheOutStatusAlreadyHas) {
  JobStatusQueue queue;
  queue.Push(InstallerStatus(InstallerStatus::kError, "second", {InstallerStatus::kActionOpen, "b"}));
  InstallerStatus out(InstallerStatus::kWarning, "first", {InstallerStatus::kActionLackOfSpace, "100"});
  ASSERT_TRUE(queue.Pop(out));
  EXPECT_EQ(out.level, InstallerStatus::kError);
  EXPECT_EQ(out.message, "second");
  EXPECT_EQ(out.action.kind, InstallerStatus::kActionLackOfSpace);
  EXPECT_EQ(std::string(out.action.text.c_str()), "100");
  EXPECT_FALSE(queue.Pop(out));
  EXPECT_EQ(out.message, "second") << "an empty queue leaves the status";
}

// A compressor's block keeps the IO handle alive after the compressor's own handle is closed.
TEST(InstallerJobController, ManagedBufferHoldsItsOwnReferenceToTheIOHandle) {
  ArchiveFileHandle* memory = nullptr;
  ASSERT_TRUE(System_Varko::OpenMemoryIO(&memory, nullptr));
  RefPtr<ManagedBuffer> block(new ManagedBuffer(4096, memory));
  EXPECT_EQ(block->GetCapacity(), 4096u);
  ASSERT_NE(block->data(), nullptr);
  ASSERT_NE(block->GetIOHandle(), nullptr);
  EXPECT_NE(block->GetIOHandle(), memory);
  ASSERT_TRUE(SFileCloseFile(memory));
  EXPECT_NE(System_Varko::IOHandleGetSize(block->GetIOHandle()), ~uint64_t(0));
}

}  // namespace
}  // namespace InstallerJobTests
