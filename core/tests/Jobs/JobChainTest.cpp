// Chains: outputs travel to successors, failures make the rest of the chain skip.
#include "JobTestSupport.h"

namespace JobTests {
namespace {

class JobChain : public JobsFixture {};

TEST_F(JobChain, InputCountIsClampedToFourSlots) {
  RefPtr<TestJob> big(new TestJob(7, kRead));
  RefPtr<TestJob> negative(new TestJob(-3, kRead));
  EXPECT_EQ(big->GetInputCount(), 4);
  EXPECT_EQ(negative->GetInputCount(), 0);
  EXPECT_TRUE(negative->IsReady());
  EXPECT_FALSE(big->IsReady());
  EXPECT_FALSE(big->SetInput(4, nullptr));
  EXPECT_FALSE(big->SetInput(-1, nullptr));
  EXPECT_TRUE(big->Succeeded());
  EXPECT_FALSE(big->IsSkipped());
  EXPECT_FALSE(big->IsRunInline());
  RefPtr<Value> v(new Value(1));
  for (int32_t s = 0; s < 4; ++s) EXPECT_TRUE(big->SetInput(s, v.get()));
  EXPECT_TRUE(big->IsReady());
  EXPECT_EQ(v->RefCount(), 5);
  EXPECT_TRUE(big->SetInput(0, nullptr));  // releases the old input
  EXPECT_EQ(v->RefCount(), 4);
}

// A -> B -> C, each adding one: Submit queues A only; B receives A's output and so on.
TEST_F(JobChain, OutputsTravelDownTheChain) {
  JobController controller;
  ASSERT_EQ(controller.AddPool(2), 0);
  RefPtr<TestJob> a(new TestJob(1, kRead)), b(new TestJob(1, kRead)), c(new TestJob(2, kRead));
  EXPECT_TRUE(a->SetInput(0, new Value(10)));
  EXPECT_TRUE(c->SetInput(1, new Value(100)));
  JobGraph* graph = JobGraph::Create();
  ASSERT_EQ(JobGraph::AddJob(graph, a.get()), 0);
  ASSERT_EQ(JobGraph::AddJob(graph, b.get()), 1);
  ASSERT_EQ(JobGraph::AddJob(graph, c.get()), 2);
  ASSERT_TRUE(JobGraph::Connect(graph, 0, 1, 0));
  ASSERT_TRUE(JobGraph::Connect(graph, 1, 2, 0));
  ASSERT_TRUE(JobGraph::Submit(graph, &controller));
  JobGraph::Destroy(graph);

  EXPECT_EQ(controller.GetPendingCount(0), 1);
  EXPECT_TRUE(a->IsQueued());
  EXPECT_FALSE(b->IsQueued());
  EXPECT_EQ(a->GetSuccessor(), b.get());
  ASSERT_TRUE(Drain(controller));
  EXPECT_EQ(a->result, 11);
  EXPECT_EQ(b->result, 12);
  EXPECT_EQ(c->result, 113);
  EXPECT_EQ(a->runs + b->runs + c->runs, 3);
  EXPECT_TRUE(c->Succeeded());
  // Handed-on outputs are cleared; the last job keeps its own.
  EXPECT_EQ(a->GetOutput(), nullptr);
  ASSERT_NE(c->GetOutput(), nullptr);
  EXPECT_FALSE(controller.Update());
}

struct FailureCase {
  const char* name;
  Mode firstMode;
};

class ChainFailure : public JobsFixture, public ::testing::WithParamInterface<FailureCase> {};

// Failing, throwing and output-less first jobs all make every later job skip without running.
TEST_P(ChainFailure, FirstJobFailureSkipsTheRest) {
  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  ASSERT_EQ(controller.AddPool(1), 1);
  ASSERT_TRUE(controller.MapPool(kWrit, 1));
  RefPtr<TestJob> a(new TestJob(0, kRead, GetParam().firstMode));
  RefPtr<TestJob> b(new TestJob(1, kWrit)), c(new TestJob(1, kRead)), d(new TestJob(1, kWrit));
  JobGraph* graph = JobGraph::Create();
  for (TestJob* j : {a.get(), b.get(), c.get(), d.get()}) JobGraph::AddJob(graph, j);
  ASSERT_TRUE(JobGraph::Connect(graph, 0, 1, 0));
  ASSERT_TRUE(JobGraph::Connect(graph, 1, 2, 0));
  ASSERT_TRUE(JobGraph::Connect(graph, 2, 3, 0));
  ASSERT_TRUE(JobGraph::Submit(graph, &controller));
  JobGraph::Destroy(graph);
  ASSERT_TRUE(Drain(controller));

  EXPECT_EQ(a->runs, 1);
  EXPECT_EQ(b->runs + c->runs + d->runs, 0);
  for (TestJob* j : {b.get(), c.get(), d.get()}) {
    EXPECT_TRUE(j->IsSkipped());
    EXPECT_FALSE(j->Succeeded());
    // The placeholder is a plain JobData, not a value.
    ASSERT_NE(j->GetInput(0), nullptr);
    EXPECT_EQ(dynamic_cast<Value*>(j->GetInput(0)), nullptr);
  }
  EXPECT_EQ(a->Succeeded(), GetParam().firstMode == Mode::kNoOutput);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ChainFailure,
                         ::testing::Values(FailureCase{"Fails", Mode::kFail},
                                           FailureCase{"SucceedsWithoutOutput", Mode::kNoOutput},
                                           FailureCase{"Throws", Mode::kThrow}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two producers feed one consumer; it runs once both have arrived, and skips when either failed.
TEST_F(JobChain, JoinWaitsForEveryInputAndSkipsOnAnyFailure) {
  for (bool secondFails : {false, true}) {
    JobController controller;
    ASSERT_EQ(controller.AddPool(3), 0);
    RefPtr<TestJob> a(new TestJob(0, kRead));
    RefPtr<TestJob> b(new TestJob(0, kRead, secondFails ? Mode::kFail : Mode::kOutput));
    RefPtr<TestJob> c(new TestJob(2, kRead));
    Gate gate;
    b->gate = &gate;  // b finishes well after a
    JobGraph* graph = JobGraph::Create();
    for (TestJob* j : {a.get(), b.get(), c.get()}) JobGraph::AddJob(graph, j);
    ASSERT_TRUE(JobGraph::Connect(graph, 0, 2, 0));
    ASSERT_TRUE(JobGraph::Connect(graph, 1, 2, 1));
    ASSERT_TRUE(JobGraph::Submit(graph, &controller));
    JobGraph::Destroy(graph);
    EXPECT_EQ(controller.GetPendingCount(0), 2);
    while (!a->done) controller.Update();
    for (int i = 0; i < 5; ++i) controller.Update();
    EXPECT_EQ(c->runs, 0);
    EXPECT_FALSE(c->IsQueued());
    gate.Open();
    ASSERT_TRUE(Drain(controller));
    EXPECT_EQ(c->runs, secondFails ? 0 : 1);
    EXPECT_EQ(c->IsSkipped(), secondFails);
    if (!secondFails) {
      EXPECT_EQ(c->result, 1 + 1 + 1);
    }
  }
}

// A job whose predecessor dropped the link (a non-fatal failure) is never scheduled.
TEST_F(JobChain, ClearedSuccessorEndsTheChainQuietly) {
  struct Detaching : TestJob {
    using TestJob::TestJob;
    bool Run() override {
      ClearSuccessor();
      return TestJob::Run() && false;
    }
  };
  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  RefPtr<TestJob> a(new Detaching(0, kRead, Mode::kFail)), b(new TestJob(1, kRead));
  JobGraph* graph = JobGraph::Create();
  JobGraph::AddJob(graph, a.get());
  JobGraph::AddJob(graph, b.get());
  ASSERT_TRUE(JobGraph::Connect(graph, 0, 1, 0));
  ASSERT_TRUE(JobGraph::Submit(graph, &controller));
  JobGraph::Destroy(graph);
  ASSERT_TRUE(Drain(controller));
  EXPECT_EQ(a->runs, 1);
  EXPECT_EQ(b->runs, 0);
  EXPECT_FALSE(b->IsSkipped());
  EXPECT_EQ(b->GetInput(0), nullptr);
}

// Dropping a very long chain unlinks it job by job instead of recursing once per job.
TEST_F(JobChain, LongChainIsReleasedWithoutDeepRecursion) {
  constexpr int kLength = 200000;
  RefPtr<TestJob> head(new TestJob(0, kRead));
  Job* tail = head.get();
  for (int i = 1; i < kLength; ++i) {
    RefPtr<TestJob> next(new TestJob(1, kRead));
    tail->SetSuccessor(next.get(), 0);
    tail = next.get();
  }
  EXPECT_EQ(liveJobs.load(), kLength);
  head = nullptr;
  EXPECT_EQ(liveJobs.load(), 0);
}

}  // namespace
}  // namespace JobTests
