#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Corvanta/Installer/State/Engine.h"
#include "Jobs/TestJobs.h"

namespace InstallerJobTests {
namespace {

using namespace Corvanta::Installer;
using Corvanta::Jobs::JobGraph;

constexpr uint64_t kMiB = 1 << 20;

class ByteBudgetTest : public testing::Test {
 protected:
  ByteBudgetTest() : engine(controller) {
    EXPECT_TRUE(controller.Setup());
    EXPECT_TRUE(controller.SetQueueLimits(50, 200));
    engine.SetPollSliceNs(60000000000LL);
  }

  // A read job that produces an input of this size and a write job that takes it, both holding
  // the graph's admission, submitted as one graph.
  void SubmitCopy(uint64_t bytes, std::atomic<int>& written, Gate* gate = nullptr) {
    RefPtr<ByteAdmission> admission = controller.Admit(bytes);
    RefPtr<TestJob> read = MakeJob(controller, kJobRead, [bytes, gate](TestJob& self) {
      if (gate) gate->Wait();
      self.SetOutput(new ManagedBuffer(size_t(bytes)));
      return true;
    });
    RefPtr<TestJob> write = MakeJob(
        controller, kJobWrite,
        [bytes, &written](TestJob& self) {
          auto* block = dynamic_cast<ManagedBuffer*>(self.GetInput(0));
          if (!block || block->GetCapacity() != bytes) return false;
          written.fetch_add(1);
          return true;
        },
        1);
    read->HoldAdmission(admission);
    write->HoldAdmission(admission);
    JobGraph* graph = JobGraph::Create();
    ASSERT_EQ(JobGraph::AddJob(graph, read.get()), 0);
    ASSERT_EQ(JobGraph::AddJob(graph, write.get()), 1);
    ASSERT_TRUE(JobGraph::Connect(graph, 0, 1, 0));
    ASSERT_TRUE(JobGraph::Submit(graph, &controller));
    JobGraph::Destroy(graph);
  }

  InstallerJobController controller{&FourCpus};
  InstallerEngine engine;
};

// Forty 19 MiB inputs are fed through the default budget: what is admitted never exceeds 256 MiB
// (the count limits alone would let all forty, 760 MiB, wait at once), and every input arrives.
TEST_F(ByteBudgetTest, ManyLargeInputsStayWithinTheBudget) {
  ASSERT_EQ(controller.GetByteBudget(), 256 * kMiB);
  std::atomic<int> written{0};
  uint64_t peak = 0;
  for (int i = 0; i < 40; ++i) {
    InstallerStatus room = engine.WaitForRoom(19 * kMiB);
    ASSERT_EQ(room.level, InstallerStatus::kSuccess);
    ASSERT_TRUE(controller.CanAdmit(19 * kMiB));
    SubmitCopy(19 * kMiB, written);
    peak = std::max(peak, controller.GetBytesInFlight());
    ASSERT_FALSE(controller.IsAboveHighLimit());
  }
  EXPECT_LE(peak, 256 * kMiB);
  EXPECT_GT(peak, 19 * kMiB) << "graphs went one at a time";
  EXPECT_EQ(engine.WaitForJobs(false).level, InstallerStatus::kSuccess);
  EXPECT_EQ(written, 40);
  EXPECT_EQ(controller.GetBytesInFlight(), 0u);
}

// An input larger than the whole budget waits for what is in flight, then goes alone: it is never
// refused for ever.
TEST_F(ByteBudgetTest, GraphLargerThanTheBudgetGoesAloneWhenNothingElseIsInFlight) {
  std::atomic<int> written{0};
  Gate gate;
  SubmitCopy(19 * kMiB, written, &gate);
  EXPECT_FALSE(controller.CanAdmit(300 * kMiB));
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
  });
  auto before = std::chrono::steady_clock::now();
  InstallerStatus room = engine.WaitForRoom(300 * kMiB);
  opener.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30)) << "not woken";
  EXPECT_EQ(room.level, InstallerStatus::kSuccess);
  EXPECT_EQ(written, 1) << "admitted beside the graph in flight";
  EXPECT_EQ(controller.GetBytesInFlight(), 0u);
  ASSERT_TRUE(controller.CanAdmit(300 * kMiB));
  SubmitCopy(300 * kMiB, written);
  EXPECT_FALSE(controller.CanAdmit(1)) << "nothing goes beside it";
  EXPECT_EQ(engine.WaitForJobs(false).level, InstallerStatus::kSuccess);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(controller.GetBytesInFlight(), 0u);
}

// A failure while the producer waits for room ends the wait with the failure, jobs cancelled; the
// bytes of the cancelled graphs come back.
TEST_F(ByteBudgetTest, FailureWhileWaitingForRoomCancels) {
  std::atomic<int> written{0};
  Gate gate;
  SubmitCopy(200 * kMiB, written, &gate);
  RefPtr<TestJob> failing = MakeJob(controller, kJobDecompress, [&](TestJob& self) {
    self.ReportError(InstallerStatus::MakeError("cannot decompress c.dat"));
    return false;
  });
  ASSERT_TRUE(controller.Schedule(failing.get()));
  std::thread opener([&] {
    EXPECT_TRUE(Eventually([&] { return AnyPoolCancelling(controller); }));
    gate.Open();
  });
  InstallerStatus room = engine.WaitForRoom(100 * kMiB);
  opener.join();
  EXPECT_EQ(room.level, InstallerStatus::kError);
  EXPECT_EQ(room.message, "cannot decompress c.dat");
  EXPECT_EQ(written, 0);
  EXPECT_EQ(controller.GetBytesInFlight(), 0u);
}

}  // namespace
}  // namespace InstallerJobTests
