// Many random chains over three pools: every job runs exactly once unless an earlier job of its
// chain failed, and every value arrives where it should.
#include <random>
#include <vector>

#include "JobTestSupport.h"

namespace JobTests {
namespace {

struct StressCase {
  const char* name;
  // Chance of failure for each single job, from 0 to 1.
  double failRate;
  bool spin;  // drive with bare Update calls instead of WaitForWork
};

class JobStress : public JobsFixture, public ::testing::WithParamInterface<StressCase> {};

TEST_P(JobStress, RandomChainsRunEachJobOnce) {
  constexpr int kJobs = 10000;
  // The fixed seed repeats the same chains on each run with the same standard library.
  std::mt19937 random(20240611);
  // The fourth code is not mapped to a pool below; jobs carrying it must run all the same.
  const uint32_t codes[] = {kRead, kProc, kWrit, MakePoolId("none")};

  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  ASSERT_EQ(controller.AddPool(3), 1);
  ASSERT_EQ(controller.AddPool(1), 2);
  ASSERT_TRUE(controller.MapPool(kRead, 0));
  ASSERT_TRUE(controller.MapPool(kProc, 1));
  ASSERT_TRUE(controller.MapPool(kWrit, 2));

  // What one job should have done by the end; result is compared only where runs is 1.
  struct Expect {
    RefPtr<TestJob> job;
    int runs;
    int64_t result;
  };
  std::vector<Expect> all;
  all.reserve(kJobs);
  std::uniform_real_distribution<double> unit(0, 1);
  int made = 0;
  while (made < kJobs) {
    JobGraph* graph = JobGraph::Create();
    int chains = 1 + int(random() % 4);
    std::vector<RefPtr<TestJob>> lone;
    for (int c = 0; c < chains && made < kJobs; ++c) {
      // One to twelve jobs, cut short so that the total ends at exactly kJobs.
      int length = std::min(kJobs - made, 1 + int(random() % 12));
      int previous = -1;
      bool failedBefore = false;
      for (int k = 0; k < length; ++k) {
        bool fails = unit(random) < GetParam().failRate;
        // The first job of a chain has one preset input. Later ones take slot 0 from their
        // predecessor and have 0 preset in slot 1, so the job at position k yields k + 1: 1, then
        // 1 + 0 + 1 = 2, and so on.
        RefPtr<TestJob> job(new TestJob(k == 0 ? 1 : 2, codes[random() % 4], fails ? Mode::kFail : Mode::kOutput));
        job->SetRunInline(random() % 20 == 0);
        EXPECT_TRUE(job->SetInput(k == 0 ? 0 : 1, new Value(0)));
        int index = JobGraph::AddJob(graph, job.get());
        if (previous >= 0) {
          ASSERT_TRUE(JobGraph::Connect(graph, previous, index, 0));
        }
        previous = index;
        // Recorded before failedBefore is updated, because the failing job itself still runs. If
        // the second of four jobs fails, the expected runs are 1, 1, 0, 0.
        all.push_back({job, failedBefore ? 0 : 1, k + 1});
        failedBefore = failedBefore || fails;
        ++made;
      }
      if (length == 1) lone.push_back(all.back().job);
    }
    ASSERT_TRUE(JobGraph::Submit(graph, &controller));
    JobGraph::Destroy(graph);
    // Lone jobs are scheduled by their builder; Submit leaves them alone.
    for (auto& job : lone) ASSERT_TRUE(controller.Schedule(job));
    // Keep the controller busy while building, as the installer does.
    controller.Update();
  }
  ASSERT_TRUE(Drain(controller, GetParam().spin));

  int ran = 0;
  for (const Expect& e : all) {
    ASSERT_EQ(e.job->runs.load(), e.runs);
    ran += e.runs;
    if (e.runs == 1) {
      // Holds for failing jobs too, since TestJob stores its result before it reports failure.
      ASSERT_EQ(e.job->result, e.result);
    } else {
      // A job behind a failure must be marked as skipped, not merely left without a run.
      ASSERT_TRUE(e.job->IsSkipped());
    }
    ASSERT_FALSE(e.job->IsQueued());
  }
  if (GetParam().failRate == 0) {
    EXPECT_EQ(ran, kJobs);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(controller.GetPool(i)->GetRunningCount(), 0);
  all.clear();
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobStress,
                         ::testing::Values(StressCase{"AllSucceed", 0.0, false},
                                           StressCase{"SomeFailSpinning", 0.05, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace JobTests
