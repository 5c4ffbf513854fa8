// Small entries gathered into one job per writer: how a batch runs its chains, when it is handed
// over, and what a cancel or a stop request does to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "Corvanta/Installer/State/Engine.h"
#include "Jobs/TestJobs.h"

namespace InstallerJobTests {
namespace {

using namespace Corvanta::Installer;
using Corvanta::Jobs::JobGraph;

class JobBatchTest : public testing::Test {
 protected:
  JobBatchTest() : engine(controller) {
    EXPECT_TRUE(controller.Setup());
    EXPECT_TRUE(controller.SetQueueLimits(50, 200));
    EXPECT_TRUE(controller.StartDispatcher());  // as the install runs: batches start while nobody waits
    engine.SetPollSliceNs(60000000000LL);
  }

  // What the chains did, in order: "<chain>.<job>" for each job run.
  void Note(int chain, int job) {
    std::lock_guard<std::mutex> hold(mutex);
    ran.push_back(std::to_string(chain) + "." + std::to_string(job));
  }

  // A chain of a read and a write job, the read's output feeding the write's slot 0, each holding
  // an admission of `bytes`; the read fails when told to, and when given a gate waits for it once
  // it has noted its run.
  JobGraph* Chain(int chain, uint64_t bytes, bool failRead = false, Gate* gate = nullptr) {
    RefPtr<ByteAdmission> admission = controller.Admit(bytes);
    RefPtr<TestJob> read = MakeJob(controller, kJobRead, [=, this](TestJob& self) {
      Note(chain, 1);
      if (gate) gate->Wait();
      if (failRead) return false;
      self.SetOutput(new ManagedBuffer(size_t(bytes)));
      return true;
    });
    RefPtr<TestJob> write = MakeJob(
        controller, kJobWrite,
        [=, this](TestJob& self) {
          auto* block = dynamic_cast<ManagedBuffer*>(self.GetInput(0));
          if (!block || block->GetCapacity() != bytes) return false;
          peak = std::max(peak.load(), controller.GetBytesInFlight());
          Note(chain, 2);
          return true;
        },
        1);
    read->HoldAdmission(admission);
    write->HoldAdmission(admission);
    JobGraph* graph = JobGraph::Create();
    EXPECT_EQ(JobGraph::AddJob(graph, read.get()), 0);
    EXPECT_EQ(JobGraph::AddJob(graph, write.get()), 1);
    EXPECT_TRUE(JobGraph::Connect(graph, 0, 1, 0));
    return graph;
  }
  bool Batch(JobGraph* graph, uint64_t bytes) {
    const bool ok = controller.ScheduleInBatch(graph, kJobWrite, bytes);
    JobGraph::Destroy(graph);
    return ok;
  }

  InstallerJobController controller{&FourCpus};
  InstallerEngine engine;
  std::mutex mutex;
  std::vector<std::string> ran;
  std::atomic<uint64_t> peak{0};
};

// The first entry goes to an idle writer at once; while it runs, the next ones gather and go in
// one batch at the next wait, their chains run in order on the writer's one thread. A chain whose
// first job fails runs no further, and the batch goes on with the next chain.
TEST_F(JobBatchTest, EntriesGatherWhileTheWriterIsBusyAndRunInOrder) {
  Gate gate;
  ASSERT_TRUE(Batch(Chain(0, 100, false, &gate), 100));
  EXPECT_EQ(controller.GetGatheredCount(), 0u) << "an idle writer waits for nothing";
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> hold(mutex);
    return ran.size() == 1;
  }));
  ASSERT_TRUE(Batch(Chain(1, 100), 100));
  ASSERT_TRUE(Batch(Chain(2, 100, true), 100));
  ASSERT_TRUE(Batch(Chain(3, 100), 100));
  EXPECT_EQ(controller.GetGatheredCount(), 3u) << "handed over while the writer was busy";
  EXPECT_EQ(controller.GetBytesInFlight(), 400u) << "gathered entries hold their admission";
  controller.HandOverBatches();
  EXPECT_EQ(controller.GetGatheredCount(), 0u);
  EXPECT_EQ(controller.GetPendingCount(controller.GetWritePool()), 1) << "the gathered chains are one job";
  EXPECT_GE(controller.GetPendingCount(), 4) << "the queue limits count each entry the batches hold";
  gate.Open();
  EXPECT_EQ(engine.WaitForJobs(false).level, InstallerStatus::kSuccess);
  EXPECT_EQ(controller.GetPendingCount(), 0);
  EXPECT_EQ(controller.GetGatheredCount(), 0u);
  EXPECT_EQ(ran, (std::vector<std::string>{"0.1", "0.2", "1.1", "1.2", "2.1", "3.1", "3.2"}));
  EXPECT_EQ(controller.GetBytesInFlight(), 0u);
}

// Many small entries through a small budget: what is admitted, gathered or running, never exceeds
// it, and every entry arrives.
TEST_F(JobBatchTest, TheByteBudgetHoldsWithManySmallEntriesInFlight) {
  constexpr uint64_t kBudget = 1 << 20;
  constexpr uint64_t kEntry = 48 << 10;
  constexpr int kEntries = 400;
  controller.SetByteBudget(kBudget);
  uint64_t producerPeak = 0;
  for (int i = 0; i < kEntries; ++i) {
    ASSERT_EQ(engine.WaitForRoom(kEntry).level, InstallerStatus::kSuccess);
    ASSERT_TRUE(controller.CanAdmit(kEntry));
    ASSERT_TRUE(Batch(Chain(i, kEntry), kEntry));
    producerPeak = std::max(producerPeak, controller.GetBytesInFlight());
  }
  EXPECT_EQ(engine.WaitForJobs(false).level, InstallerStatus::kSuccess);
  EXPECT_LE(producerPeak, kBudget);
  EXPECT_LE(peak.load(), kBudget);
  EXPECT_GT(producerPeak, 2 * kEntry) << "entries went one at a time";
  EXPECT_EQ(std::count_if(ran.begin(), ran.end(), [](const std::string& step) { return step.back() == '2'; }),
            kEntries);
  EXPECT_EQ(controller.GetBytesInFlight(), 0u);
}

// A stop request while a batch runs: the wait ends with CANCEL once the running chain is done, the
// chains after it never run, their bytes come back, and the writer takes the next entry at once.
TEST_F(JobBatchTest, AStopRequestEndsTheBatchPromptly) {
  Gate blocker, gate;
  ASSERT_TRUE(Batch(Chain(0, 10, false, &blocker), 10));  // keeps the writer busy while the rest gather
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> hold(mutex);
    return ran.size() == 1;
  }));
  ASSERT_TRUE(Batch(Chain(1, 10, false, &gate), 10));
  for (int i = 2; i < 20; ++i) ASSERT_TRUE(Batch(Chain(i, 10), 10));
  EXPECT_EQ(controller.GetGatheredCount(), 19u);
  controller.HandOverBatches();
  blocker.Open();
  // The batch runs chain 1 and blocks in it; the stop comes meanwhile.
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> hold(mutex);
    return ran.size() >= 3;
  }));
  engine.Stop();
  std::thread opener([&] {
    EXPECT_TRUE(Eventually([&] { return AnyPoolCancelling(controller); }));
    gate.Open();
  });
  const InstallerStatus status = engine.WaitForJobs(false);
  opener.join();
  EXPECT_EQ(status.level, InstallerStatus::kCancel);
  EXPECT_EQ(ran, (std::vector<std::string>{"0.1", "0.2", "1.1", "1.2"}));
  EXPECT_EQ(controller.GetBytesInFlight(), 0u);
  engine.ClearStopRequest();
  ASSERT_TRUE(Batch(Chain(30, 10), 10));
  EXPECT_EQ(controller.GetGatheredCount(), 0u) << "the stopped batch still counts as queued";
  EXPECT_EQ(engine.WaitForJobs(false).level, InstallerStatus::kSuccess);
}

// Only one chain of jobs goes into a batch, and only to a writer.
TEST_F(JobBatchTest, RefusesWhatIsNoChainOfAWriter) {
  Gate gate;
  const auto job = [&] { return MakeJob(controller, kJobRead, [](TestJob& self) {
                           self.SetOutput(new ManagedBuffer(1));
                           return true;
                         }); };
  {
    SCOPED_TRACE("two jobs with no edge");
    JobGraph* graph = JobGraph::Create();
    ASSERT_EQ(JobGraph::AddJob(graph, job().get()), 0);
    ASSERT_EQ(JobGraph::AddJob(graph, job().get()), 1);
    EXPECT_FALSE(Batch(graph, 1));
  }
  {
    SCOPED_TRACE("a job queued already");
    RefPtr<TestJob> queued = MakeJob(controller, kJobRead, [&](TestJob&) {
      gate.Wait();
      return true;
    });
    ASSERT_TRUE(controller.Schedule(queued.get()));
    JobGraph* graph = JobGraph::Create();
    ASSERT_EQ(JobGraph::AddJob(graph, queued.get()), 0);
    EXPECT_FALSE(Batch(graph, 1));
    gate.Open();
  }
  {
    SCOPED_TRACE("a code that names no writer");
    JobGraph* graph = JobGraph::Create();
    ASSERT_EQ(JobGraph::AddJob(graph, job().get()), 0);
    EXPECT_FALSE(controller.ScheduleInBatch(graph, kJobDecompress, 1));
    JobGraph::Destroy(graph);
  }
  EXPECT_EQ(controller.GetGatheredCount(), 0u);
  EXPECT_EQ(engine.WaitForJobs(false).level, InstallerStatus::kSuccess);
}

}  // namespace
}  // namespace InstallerJobTests
