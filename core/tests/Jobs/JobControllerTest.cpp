// Pools, code mapping, dispatch limits, cancelling and waiting.
#include <unistd.h>

#include <thread>

#include "JobTestSupport.h"

namespace JobTests {
namespace {

class JobControllerTest : public JobsFixture {};

TEST_F(JobControllerTest, PoolsAndMappingRefuseBadArguments) {
  JobController controller;
  EXPECT_EQ(controller.AddPool(0), -1);
  EXPECT_EQ(controller.AddPool(-2), -1);
  EXPECT_FALSE(controller.MapPool(kRead, 0));  // no pool yet
  EXPECT_EQ(controller.AddPool(1), 0);
  EXPECT_EQ(controller.AddPool(2), 1);
  EXPECT_EQ(controller.GetPoolCount(), 2);
  EXPECT_TRUE(controller.MapPool(kProc, 1));
  EXPECT_FALSE(controller.MapPool(kWrit, 2));
  EXPECT_FALSE(controller.MapPool(kWrit, -1));
  EXPECT_EQ(controller.GetPendingCount(2), 0);
  EXPECT_EQ(controller.GetPendingCount(-1), 0);
  EXPECT_EQ(controller.GetPool(2), nullptr);
  ASSERT_NE(controller.GetPool(1), nullptr);
  EXPECT_EQ(controller.GetPool(1)->GetThreadCount(), 2);
  EXPECT_FALSE(controller.Update()) << "pools without work";
}

TEST_F(JobControllerTest, UnmappedCodeRunsOnPoolZero) {
  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  ASSERT_EQ(controller.AddPool(1), 1);
  ASSERT_TRUE(controller.MapPool(kProc, 1));
  RefPtr<TestJob> mapped(new TestJob(0, kProc)), unmapped(new TestJob(0, MakePoolId("zzzz")));
  ASSERT_TRUE(controller.Schedule(mapped));
  EXPECT_EQ(controller.GetPendingCount(0), 0);
  EXPECT_EQ(controller.GetPendingCount(1), 1);
  ASSERT_TRUE(controller.Schedule(unmapped));
  EXPECT_EQ(controller.GetPendingCount(0), 1);
  // Remapping replaces the entry.
  ASSERT_TRUE(controller.MapPool(kProc, 0));
  RefPtr<TestJob> remapped(new TestJob(0, kProc));
  ASSERT_TRUE(controller.Schedule(remapped));
  EXPECT_EQ(controller.GetPendingCount(0), 2);
  ASSERT_TRUE(Drain(controller));
  EXPECT_EQ(mapped->runs + unmapped->runs + remapped->runs, 3);
  EXPECT_FALSE(pthread_equal(unmapped->thread, pthread_self()));
}

TEST_F(JobControllerTest, ScheduleRefusesUnreadyAndQueuedJobs) {
  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  RefPtr<TestJob> unready(new TestJob(2, kRead)), job(new TestJob(0, kRead));
  EXPECT_TRUE(unready->SetInput(0, new Value(1)));
  EXPECT_FALSE(controller.Schedule(unready));
  EXPECT_TRUE(controller.Schedule(job));
  EXPECT_FALSE(controller.Schedule(job)) << "a queued job would run twice";
  EXPECT_EQ(controller.GetPendingCount(0), 1);
  ASSERT_TRUE(Drain(controller));
  EXPECT_EQ(job->runs, 1);
  EXPECT_FALSE(job->IsQueued());
}

// With one thread, one Update starts one job; the others start on later Updates.
TEST_F(JobControllerTest, OneUpdateStartsAtMostThreadCountJobs) {
  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  Gate gate;
  RefPtr<TestJob> jobs[3];
  for (auto& j : jobs) {
    j = RefPtr<TestJob>(new TestJob(0, kRead));
    j->gate = &gate;
    ASSERT_TRUE(controller.Schedule(j));
  }
  EXPECT_EQ(controller.GetPendingCount(0), 3);
  EXPECT_TRUE(controller.Update());
  EXPECT_EQ(controller.GetPendingCount(0), 2);
  // The one thread is busy: further Updates start nothing.
  while (!jobs[0]->started) std::this_thread::yield();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(controller.Update());
  EXPECT_EQ(controller.GetPendingCount(0), 2);
  EXPECT_EQ(controller.GetPool(0)->GetRunningCount(), 1);
  gate.Open();
  ASSERT_TRUE(Drain(controller));
  for (auto& j : jobs) EXPECT_EQ(j->runs, 1);
  EXPECT_FALSE(controller.Update());
}

// CancelAndWait returns only after the running job has finished; its result is dropped, so its
// successor neither runs nor is skipped, and nothing is left.
TEST_F(JobControllerTest, CancelAndWaitWaitsForRunningJobAndDropsItsResult) {
  JobController controller;
  ASSERT_EQ(controller.AddPool(2), 0);
  Gate gate;
  RefPtr<TestJob> a(new TestJob(0, kRead)), b(new TestJob(1, kRead)), lone(new TestJob(1, kRead));
  a->gate = &gate;
  EXPECT_TRUE(lone->SetInput(0, new Value(5)));
  lone->gate = &gate;
  JobGraph* graph = JobGraph::Create();
  JobGraph::AddJob(graph, a.get());
  JobGraph::AddJob(graph, b.get());
  ASSERT_TRUE(JobGraph::Connect(graph, 0, 1, 0));
  ASSERT_TRUE(JobGraph::Submit(graph, &controller));
  JobGraph::Destroy(graph);
  ASSERT_TRUE(controller.Schedule(lone));
  controller.Update();
  while (!a->started || !lone->started) std::this_thread::yield();
  RefPtr<TestJob> waiting(new TestJob(0, kRead));
  ASSERT_TRUE(controller.Schedule(waiting));

  // Taken before the opener starts: its 50 ms then surely lie within the wait measured.
  auto before = std::chrono::steady_clock::now();
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Open();
  });
  controller.CancelAndWait();
  auto waited = std::chrono::steady_clock::now() - before;
  opener.join();
  EXPECT_TRUE(a->done);
  EXPECT_TRUE(lone->done);
  EXPECT_GE(waited, std::chrono::milliseconds(40));
  EXPECT_EQ(controller.GetPendingCount(0), 0);
  EXPECT_EQ(controller.GetPool(0)->GetRunningCount(), 0);
  EXPECT_FALSE(controller.Update());
  EXPECT_EQ(b->runs, 0);
  EXPECT_FALSE(b->IsSkipped());
  EXPECT_EQ(b->GetInput(0), nullptr);
  EXPECT_EQ(waiting->runs, 0);
  EXPECT_FALSE(waiting->IsQueued());

  // While cancelling nothing starts; after Resume the pool works again.
  RefPtr<TestJob> later(new TestJob(0, kRead));
  ASSERT_TRUE(controller.Schedule(later));
  controller.Update();
  EXPECT_EQ(controller.GetPendingCount(0), 1);
  controller.Resume();
  ASSERT_TRUE(Drain(controller));
  EXPECT_EQ(later->runs, 1);
}

// A job still running when CancelAll and Resume follow each other belongs to the cancelled work:
// its result is dropped when it lands, not handed on.
TEST_F(JobControllerTest, ResultOfJobStartedBeforeCancelIsDroppedAfterResume) {
  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  Gate gate;
  RefPtr<TestJob> a(new TestJob(0, kRead)), b(new TestJob(1, kRead));
  a->gate = &gate;
  JobGraph* graph = JobGraph::Create();
  JobGraph::AddJob(graph, a.get());
  JobGraph::AddJob(graph, b.get());
  ASSERT_TRUE(JobGraph::Connect(graph, 0, 1, 0));
  ASSERT_TRUE(JobGraph::Submit(graph, &controller));
  JobGraph::Destroy(graph);
  controller.Update();
  while (!a->started) std::this_thread::yield();
  controller.CancelAll();
  controller.Resume();
  gate.Open();
  ASSERT_TRUE(Drain(controller));
  EXPECT_EQ(a->runs, 1);
  EXPECT_EQ(b->runs, 0);
  EXPECT_EQ(b->GetInput(0), nullptr);
}

// A run-inline job runs on the controlling thread and may submit more work from there.
TEST_F(JobControllerTest, InlineJobRunsOnControllingThreadAndCanSubmit) {
  struct Extending : TestJob {
    Extending(JobController* c) : TestJob(0, kProc), controller(c) { SetRunInline(true); }
    bool Run() override {
      RefPtr<TestJob> x(new TestJob(0, kRead)), y(new TestJob(1, kWrit));
      added[0] = x;
      added[1] = y;
      JobGraph* graph = JobGraph::Create();
      JobGraph::AddJob(graph, x.get());
      JobGraph::AddJob(graph, y.get());
      bool ok = JobGraph::Connect(graph, 0, 1, 0) && JobGraph::Submit(graph, controller);
      JobGraph::Destroy(graph);
      return TestJob::Run() && ok;
    }
    JobController* controller;
    RefPtr<TestJob> added[2];
  };
  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  ASSERT_EQ(controller.AddPool(2), 1);
  ASSERT_EQ(controller.AddPool(1), 2);
  ASSERT_TRUE(controller.MapPool(kProc, 1));
  ASSERT_TRUE(controller.MapPool(kWrit, 2));
  RefPtr<Extending> setup(new Extending(&controller));
  ASSERT_TRUE(controller.Schedule(setup));
  ASSERT_TRUE(Drain(controller));
  EXPECT_EQ(setup->runs, 1);
  EXPECT_TRUE(pthread_equal(setup->thread, pthread_self()));
  EXPECT_EQ(setup->added[0]->runs, 1);
  EXPECT_EQ(setup->added[1]->runs, 1);
  EXPECT_EQ(setup->added[1]->result, 2);
  EXPECT_FALSE(pthread_equal(setup->added[1]->thread, pthread_self()));
  setup->added[0] = nullptr;
  setup->added[1] = nullptr;
}

TEST_F(JobControllerTest, WaitForWorkSleepsUntilAJobFinishes) {
  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  EXPECT_FALSE(controller.WaitForWork(1000000000)) << "no work: returns at once";
  Gate gate;
  RefPtr<TestJob> job(new TestJob(0, kRead));
  job->gate = &gate;
  ASSERT_TRUE(controller.Schedule(job));
  EXPECT_TRUE(controller.WaitForWork(1000000000)) << "a startable job: returns at once";
  controller.Update();
  while (!job->started) std::this_thread::yield();
  auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(controller.WaitForWork(20000000));
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(15));
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.Open();
  });
  EXPECT_TRUE(controller.WaitForWork(10000000000LL));
  opener.join();
  ASSERT_TRUE(Drain(controller));
  EXPECT_EQ(job->runs, 1);
}

// A waiter that also watches something besides the pools is woken by Wake while a job still runs;
// a Wake before the wait makes it return at once.
TEST_F(JobControllerTest, WakeEndsAWaitWhileAJobRuns) {
  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  Gate gate;
  RefPtr<TestJob> job(new TestJob(0, kRead));
  job->gate = &gate;
  ASSERT_TRUE(controller.Schedule(job));
  controller.Update();
  while (!job->started) std::this_thread::yield();
  controller.Wake();
  EXPECT_TRUE(controller.WaitForWork(60000000000LL)) << "an earlier Wake is not lost";
  controller.Update();
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    controller.Wake();
  });
  EXPECT_TRUE(controller.WaitForWork(60000000000LL));
  EXPECT_FALSE(job->done) << "woken before the job finished";
  waker.join();
  gate.Open();
  ASSERT_TRUE(Drain(controller));
}

// Destroying the controller waits for running jobs and releases everything queued.
TEST_F(JobControllerTest, DestroyingTheControllerReleasesEverything) {
  Gate gate;
  std::thread opener;
  {
    JobController controller;
    ASSERT_EQ(controller.AddPool(2), 0);
    for (int i = 0; i < 6; ++i) {
      RefPtr<TestJob> j(new TestJob(0, kRead));
      j->gate = &gate;
      RefPtr<TestJob> next(new TestJob(1, kRead));
      j->SetSuccessor(next.get(), 0);
      ASSERT_TRUE(controller.Schedule(j));
    }
    controller.Update();
    opener = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      gate.Open();
    });
  }
  opener.join();
  EXPECT_EQ(liveJobs.load(), 0);
}

// A pool that opens a gate when its destruction begins, before it waits for its running jobs.
class AnnouncingPool : public Corvanta::Jobs::WorkerPool {
 public:
  AnnouncingPool(int32_t threadCount, Gate* destroying) : WorkerPool(threadCount), destroying(destroying) {}
  ~AnnouncingPool() override { destroying->Open(); }

 private:
  Gate* destroying;
};

class AnnouncingController : public JobController {
 public:
  explicit AnnouncingController(Gate* destroying) : destroying(destroying) {}
  Corvanta::Jobs::WorkerPool* CreatePool(int32_t threadCount) override {
    return new AnnouncingPool(threadCount, destroying);
  }

 private:
  Gate* destroying;
};

// Asks its controller something once the controller is being destroyed.
struct AskingJob : Job {
  AskingJob(JobController* controller, Gate* started, Gate* destroying)
      : Job(0), controller(controller), started(started), destroying(destroying) {}
  bool Run() override {
    started->Open();
    destroying->Wait();
    return controller->GetPendingCount(0) == 0;
  }
  uint32_t GetPoolId() const override { return kRead; }
  JobController* controller;
  Gate* started;
  Gate* destroying;
};

// Exits 0 once the controller has been destroyed while its job asked it something.
void DestroyWhileAJobAsks() {
  alarm(20);  // a hang ends the process with SIGALRM
  Gate started;
  Gate destroying;
  auto* controller = new AnnouncingController(&destroying);
  if (controller->AddPool(1) != 0) _exit(2);
  RefPtr<AskingJob> job(new AskingJob(controller, &started, &destroying));
  if (!controller->Schedule(job.get())) _exit(3);
  controller->Update();
  started.Wait();
  delete controller;
  _exit(job->Succeeded() ? 0 : 4);
}

// The destructor waits for a running job with the controller's lock free: a job that calls into
// the controller meanwhile would otherwise wait for the lock while the destructor waits for it.
// In a fresh process, so that such a hang harms nothing else.
TEST(JobControllerDeathTest, DestructionWaitsForRunningJobsWithoutHoldingTheLock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DestroyWhileAJobAsks(), ::testing::ExitedWithCode(0), "");
}


// The dispatcher hands outputs on and starts successors across pools while nobody calls Update; a
// run-inline job and the jobs queued behind it wait for the controlling thread's Update.
TEST_F(JobControllerTest, DispatcherRunsChainsWhileNobodyUpdates) {
  JobController controller;
  ASSERT_EQ(controller.AddPool(1), 0);
  ASSERT_EQ(controller.AddPool(2), 1);
  ASSERT_EQ(controller.AddPool(1), 2);
  ASSERT_TRUE(controller.MapPool(kProc, 1));
  ASSERT_TRUE(controller.MapPool(kWrit, 2));
  ASSERT_TRUE(controller.StartDispatcher());
  ASSERT_TRUE(controller.IsDispatching());

  RefPtr<TestJob> chain[3] = {RefPtr<TestJob>(new TestJob(0, kRead)), RefPtr<TestJob>(new TestJob(1, kProc)),
                              RefPtr<TestJob>(new TestJob(1, kWrit))};
  JobGraph* graph = JobGraph::Create();
  for (auto& job : chain) ASSERT_GE(JobGraph::AddJob(graph, job.get()), 0);
  ASSERT_TRUE(JobGraph::Connect(graph, 0, 1, 0));
  ASSERT_TRUE(JobGraph::Connect(graph, 1, 2, 0));
  ASSERT_TRUE(JobGraph::Submit(graph, &controller));
  JobGraph::Destroy(graph);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto collected = [&] { return chain[2]->done.load() && !chain[2]->IsQueued(); };
  while (!collected() && std::chrono::steady_clock::now() < deadline) usleep(1000);
  EXPECT_TRUE(collected()) << "the chain's end was never run and collected";
  EXPECT_EQ(chain[2]->result, 3);

  RefPtr<TestJob> inlineJob(new TestJob(0, kRead)), behind(new TestJob(0, kRead));
  inlineJob->SetRunInline(true);
  ASSERT_TRUE(controller.Schedule(inlineJob));
  ASSERT_TRUE(controller.Schedule(behind));
  usleep(100000);
  EXPECT_FALSE(inlineJob->started.load());
  EXPECT_FALSE(behind->started.load()) << "the pool's order was not kept";
  ASSERT_TRUE(Drain(controller));
  EXPECT_TRUE(pthread_equal(inlineJob->thread, pthread_self()));
  EXPECT_EQ(behind->runs, 1);

  controller.StopDispatcher();
  EXPECT_FALSE(controller.IsDispatching());
  RefPtr<TestJob> afterStop(new TestJob(0, kRead));
  ASSERT_TRUE(controller.Schedule(afterStop));
  usleep(50000);
  EXPECT_FALSE(afterStop->started.load()) << "a stopped dispatcher still starts jobs";
  ASSERT_TRUE(Drain(controller));
}

}  // namespace
}  // namespace JobTests
