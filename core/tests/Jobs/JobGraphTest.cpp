// Connect and Submit refuse invalid graphs as a whole, with nothing scheduled.
#include <functional>
#include <vector>

#include "JobTestSupport.h"

namespace JobTests {
namespace {

class JobGraphTest : public JobsFixture {};

// Every case starts from four jobs: 0 and 1 with one input, 2 with two inputs, 3 with none.
struct GraphCase {
  const char* name;
  // Runs after all four jobs are in the graph, so the index of a job in the vector is also its
  // index in the graph.
  std::function<void(JobGraph*, std::vector<RefPtr<TestJob>>&)> build;
  bool lastConnect;     // result of the case's last Connect
  bool submit;          // result of Submit
  int scheduled;        // jobs queued by Submit
};

// The input counts decide which slots exist: slot 0 on jobs 0 and 1, slots 0 and 1 on job 2, none
// on job 3. Job 3 can therefore start a chain without any preset.
std::vector<RefPtr<TestJob>> MakeJobs() {
  return {RefPtr<TestJob>(new TestJob(1, kRead)), RefPtr<TestJob>(new TestJob(1, kRead)),
          RefPtr<TestJob>(new TestJob(2, kRead)), RefPtr<TestJob>(new TestJob(0, kRead))};
}

// Keeps the result of the newest Connect only, so results of earlier calls in a case go unchecked.
// It is not reset between cases; each build function has to call C at least once.
bool last = false;
void C(JobGraph* g, int from, int to, int slot) { last = JobGraph::Connect(g, from, to, slot); }
void Preset(std::vector<RefPtr<TestJob>>& j, int job, int slot) {
  EXPECT_TRUE(j[size_t(job)]->SetInput(slot, new Value(1)));
}

// Connect judges one edge at a time, while cycles and empty slots show up in Submit. In ValidChain
// job 0 is preset and feeds 1, which feeds 2; only job 0 is queued, and job 3 is not counted
// because it has no edge. In ChainIntoCycle every slot is fed, yet 2, 1 and 0 wait for each other,
// so Submit refuses.
const GraphCase kCases[] = {
    {"ValidChain", [](JobGraph* g, auto& j) { Preset(j, 0, 0); C(g, 0, 1, 0); C(g, 1, 2, 0); Preset(j, 2, 1); },
     true, true, 1},
    {"TwoReadySources", [](JobGraph* g, auto& j) { Preset(j, 0, 0); Preset(j, 1, 0); C(g, 0, 2, 0); C(g, 1, 2, 1); },
     true, true, 2},
    {"SecondEdgeOutOfSameJob", [](JobGraph* g, auto& j) { C(g, 3, 0, 0); C(g, 3, 1, 0); Preset(j, 1, 0); },
     false, true, 1},
    {"SecondEdgeIntoSameSlot", [](JobGraph* g, auto& j) { C(g, 3, 0, 0); C(g, 1, 0, 0); Preset(j, 1, 0); },
     false, true, 1},
    {"SlotAtInputCount", [](JobGraph* g, auto&) { C(g, 3, 0, 1); }, false, false, 0},
    {"SlotAboveFour", [](JobGraph* g, auto&) { C(g, 3, 2, 7); }, false, false, 0},
    {"NegativeSlot", [](JobGraph* g, auto&) { C(g, 3, 0, -1); }, false, false, 0},
    {"PresetSlot", [](JobGraph* g, auto& j) { Preset(j, 0, 0); C(g, 3, 0, 0); }, false, true, 0},
    {"FromOutOfRange", [](JobGraph* g, auto&) { C(g, 4, 0, 0); }, false, false, 0},
    {"ToOutOfRange", [](JobGraph* g, auto&) { C(g, 3, 4, 0); }, false, false, 0},
    {"NegativeIndex", [](JobGraph* g, auto&) { C(g, -1, 0, 0); }, false, false, 0},
    {"Cycle", [](JobGraph* g, auto& j) { C(g, 0, 1, 0); C(g, 1, 0, 0); Preset(j, 2, 0); Preset(j, 2, 1); },
     true, false, 0},
    {"SelfLoop", [](JobGraph* g, auto& j) { C(g, 0, 0, 0); Preset(j, 1, 0); Preset(j, 2, 0); Preset(j, 2, 1); },
     true, false, 0},
    {"ChainIntoCycle",
     [](JobGraph* g, auto& j) { C(g, 3, 2, 0); C(g, 2, 1, 0); C(g, 1, 0, 0); C(g, 0, 2, 1); },
     true, false, 0},
    {"SlotNeitherFedNorPreset", [](JobGraph* g, auto& j) { C(g, 3, 0, 0); }, true, false, 0},
    {"SlotBothFedAndPresetLater", [](JobGraph* g, auto& j) { C(g, 3, 0, 0); Preset(j, 0, 0); Preset(j, 1, 0);
       // Jobs 1 and 2 are filled completely here, which leaves the doubly supplied slot of job 0
       // as the only reason for refusal.
       Preset(j, 2, 0); Preset(j, 2, 1); }, true, false, 0},
};

class GraphValidation : public JobsFixture, public ::testing::WithParamInterface<GraphCase> {};

TEST_P(GraphValidation, ConnectAndSubmit) {
  const GraphCase& param = GetParam();
  JobController controller;
  // The pending count below is read from this pool, so its index has to be 0.
  ASSERT_EQ(controller.AddPool(1), 0);
  {
    std::vector<RefPtr<TestJob>> jobs = MakeJobs();
    JobGraph* graph = JobGraph::Create();
    for (auto& j : jobs) JobGraph::AddJob(graph, j.get());
    // Jobs without any edge are lone jobs: give them inputs so only the case decides validity.
    param.build(graph, jobs);
    EXPECT_EQ(last, param.lastConnect);
    // Taken after the build step and compared after Submit, which must leave the edge list alone
    // whether it accepts or refuses.
    size_t edges = graph->GetEdges().size();
    for (size_t i = 0; i < jobs.size(); ++i) {
      for (int32_t s = 0; s < jobs[i]->GetInputCount(); ++s) {
        bool fed = false;
        for (const auto& e : graph->GetEdges()) fed = fed || (e.to == i && int32_t(e.slot) == s);
        // Only accepted cases get their gaps filled. In PresetSlot that is slot 0 of job 1 and
        // both slots of job 2; a case expected to fail keeps its empty slots, as
        // SlotNeitherFedNorPreset needs.
        if (!fed && !jobs[i]->GetInput(s) && param.submit) {
          EXPECT_TRUE(jobs[i]->SetInput(s, new Value(0)));
        }
      }
    }
    EXPECT_EQ(JobGraph::Submit(graph, &controller), param.submit);
    EXPECT_EQ(graph->GetEdges().size(), edges);
    // Read before any Update call, while the submitted jobs still count as pending.
    EXPECT_EQ(controller.GetPendingCount(0), param.scheduled);
    if (!param.submit) {
      for (auto& j : jobs) EXPECT_EQ(j->GetSuccessor(), nullptr) << "a refused graph is not wired";
    }
    JobGraph::Destroy(graph);
  }
  // Accepted cases still have queued jobs here. The block above has already dropped the test's own
  // references, so the fixture's live counts reach zero only if the controller lets go of its jobs
  // too.
  controller.CancelAndWait();
}

// The case name becomes part of the test name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Jobs, GraphValidation, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobGraphTest, RefusedCallsAndOutOfRangeLookups) {
  JobController controller;
  RefPtr<TestJob> job(new TestJob(0, kRead));
  JobGraph* graph = JobGraph::Create();
  EXPECT_EQ(JobGraph::AddJob(graph, nullptr), -1);
  EXPECT_EQ(JobGraph::AddJob(nullptr, job.get()), -1);
  ASSERT_EQ(JobGraph::AddJob(graph, job.get()), 0);
  EXPECT_EQ(JobGraph::GetJob(graph, 0).get(), job.get());
  EXPECT_EQ(JobGraph::GetJob(graph, 1).get(), nullptr);
  EXPECT_EQ(JobGraph::GetJob(graph, -1).get(), nullptr);
  // One reference is the local variable and one is the graph's; those returned by GetJob ended
  // with their statements.
  EXPECT_EQ(job->RefCount(), 2);

  // No pool yet: refused, never an out-of-range access.
  EXPECT_FALSE(JobGraph::Submit(graph, &controller));
  EXPECT_FALSE(JobGraph::Submit(graph, nullptr));
  EXPECT_FALSE(controller.Schedule(job));
  EXPECT_FALSE(controller.Schedule(static_cast<Job*>(nullptr)));
  // The refused calls must have queued nothing, so there is no work to report.
  EXPECT_FALSE(controller.Update());

  // The same job listed twice would be wired twice.
  ASSERT_EQ(controller.AddPool(1), 0);
  RefPtr<TestJob> a(new TestJob(0, kRead)), b(new TestJob(1, kRead));
  JobGraph* twice = JobGraph::Create();
  JobGraph::AddJob(twice, a.get());
  JobGraph::AddJob(twice, b.get());
  JobGraph::AddJob(twice, a.get());
  // Connect accepts this edge because it looks valid by itself; the repeated job at indexes 0 and
  // 2 is left for Submit to find.
  ASSERT_TRUE(JobGraph::Connect(twice, 0, 1, 0));
  EXPECT_FALSE(JobGraph::Submit(twice, &controller));
  JobGraph::Destroy(twice);

  // A graph submitted a second time while its jobs are queued is refused as a whole.
  JobGraph* again = JobGraph::Create();
  // Reusing a and b also shows that the refused graph left them unwired and unqueued.
  JobGraph::AddJob(again, a.get());
  JobGraph::AddJob(again, b.get());
  ASSERT_TRUE(JobGraph::Connect(again, 0, 1, 0));
  EXPECT_TRUE(JobGraph::Submit(again, &controller));
  EXPECT_FALSE(JobGraph::Submit(again, &controller));
  // Only a is queued, since b waits for its output. A count of 2 would mean the second Submit had
  // queued a again.
  EXPECT_EQ(controller.GetPendingCount(0), 1);
  JobGraph::Destroy(again);
  ASSERT_TRUE(Drain(controller));
  EXPECT_EQ(a->runs, 1);
  EXPECT_EQ(b->runs, 1);
  JobGraph::Destroy(graph);
}

}  // namespace
}  // namespace JobTests
