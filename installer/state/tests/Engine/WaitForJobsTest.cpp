#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Installer/State/Engine.h"
#include "Jobs/TestJobs.h"

namespace InstallerJobTests {
namespace {

using namespace Corvanta::Installer;
using Corvanta::Jobs::JobGraph;
using std::chrono::steady_clock;

constexpr int64_t kMinuteNs = 60000000000LL;

// An engine on a controller of its own. The poll slice is a minute, so a wait that is not woken by
// what it waits for shows as a test that takes a minute and fails its time checks.
class WaitForJobsTest : public testing::Test {
 protected:
  WaitForJobsTest() : engine(controller) {
    EXPECT_TRUE(controller.Setup());
    EXPECT_TRUE(controller.SetQueueLimits(50, 200));
    engine.SetPollSliceNs(kMinuteNs);
  }

  InstallerStatus Report(int32_t level, const char* text) { return InstallerStatus(level, text, {}); }

  InstallerJobController controller{&FourCpus};
  InstallerEngine engine;
};

TEST_F(WaitForJobsTest, NoWorkGivesOkAtOnce) {
  auto before = steady_clock::now();
  InstallerStatus result = engine.WaitForJobs(false);
  EXPECT_EQ(result.level, InstallerStatus::kSuccess);
  EXPECT_EQ(result.message, "");
  EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(30));
}

// The merge of what jobs report, in the order one thread reported it.
TEST_F(WaitForJobsTest, MostSevereStatusWinsAndALaterTextOfTheSameLevel) {
  const struct {
    const char* name;
    std::vector<std::pair<int32_t, const char*>> reports;
    int32_t level;
    const char* text;
  } cases[] = {
      {"two warnings", {{InstallerStatus::kWarning, "first"}, {InstallerStatus::kWarning, "second"}},
       InstallerStatus::kWarning, "second"},
      {"warning after error", {{InstallerStatus::kError, "broken"}, {InstallerStatus::kWarning, "late"}},
       InstallerStatus::kError, "broken"},
      {"message then warning", {{InstallerStatus::kMessage, "note"}, {InstallerStatus::kWarning, "odd"}},
       InstallerStatus::kWarning, "odd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(controller.Setup());  // resumes after the error row's cancel
    // One job reports everything, so the order is fixed.
    RefPtr<TestJob> job = MakeJob(controller, kJobRead, [&](TestJob& self) {
      for (const auto& r : c.reports) self.ReportError(Report(r.first, r.second));
      return true;
    });
    ASSERT_TRUE(controller.Schedule(job.get()));
    InstallerStatus result = engine.WaitForJobs(false);
    EXPECT_EQ(result.level, c.level);
    EXPECT_EQ(result.message, c.text);
    // After an ERROR, what the cancelled job reported later stays queued until the phase clears it.
    engine.ClearStatusQueue();
  }
}

// The last job reports its failure and is collected by the Update that finds no work left: the
// failure still reaches the caller, which would otherwise go on to commit the install.
TEST_F(WaitForJobsTest, LastJobFailingJustBeforeTheFinalUpdateGivesError) {
  RefPtr<TestJob> last = MakeJob(controller, kJobWrite, [&](TestJob& self) {
    self.ReportError(InstallerStatus::MakeError("cannot write b.dat"));
    return false;
  });
  ASSERT_TRUE(controller.Schedule(last.get()));
  controller.Update();  // starts it
  ASSERT_TRUE(controller.WaitForWork(kMinuteNs));  // it has finished; nobody has collected it
  InstallerStatus result = engine.WaitForJobs(false);
  EXPECT_EQ(result.level, InstallerStatus::kError);
  EXPECT_EQ(result.message, "cannot write b.dat");
  EXPECT_TRUE(controller.GetStatusQueue().Empty());
}

// Back-pressure: at or below the low limit the wait returns at once and leaves the statuses queued
// for the next full wait.
TEST_F(WaitForJobsTest, BelowLowLimitReturnsWithoutPopping) {
  ASSERT_TRUE(controller.SetQueueLimits(0, 0));
  Gate gate;
  RefPtr<TestJob> running = MakeJob(controller, kJobRead, [&](TestJob&) {
    gate.Wait();
    return true;
  });
  ASSERT_TRUE(controller.Schedule(running.get()));
  controller.GetStatusQueue().Push(InstallerStatus::MakeError("pending failure"));
  InstallerStatus result = engine.WaitForJobs(true);
  EXPECT_EQ(result.level, InstallerStatus::kSuccess);
  EXPECT_EQ(controller.GetStatusQueue().Size(), 1u);
  gate.Open();
  result = engine.WaitForJobs(false);
  EXPECT_EQ(result.level, InstallerStatus::kError);
  EXPECT_EQ(result.message, "pending failure");
}

// A stop wakes the wait while a job runs: it returns CANCEL with an empty text, and only once the
// running job has finished.
TEST_F(WaitForJobsTest, StopGivesCancelAndWaitsForTheJobs) {
  Gate gate;
  RefPtr<TestJob> running = MakeJob(controller, kJobRead, [&](TestJob&) {
    gate.Wait();
    return true;
  });
  RefPtr<TestJob> waiting = MakeJob(controller, kJobRead);  // behind it on the read thread
  ASSERT_TRUE(controller.Schedule(running.get()));
  ASSERT_TRUE(controller.Schedule(waiting.get()));
  bool cancelledWhileRunning = false;
  std::thread user([&] {
    EXPECT_TRUE(Eventually([&] { return running->started.load(); }));
    // Only the wait's update starts the job: the wait has begun.
    engine.Stop();
    cancelledWhileRunning = Eventually([&] { return AnyPoolCancelling(controller); });
    gate.Open();
  });
  InstallerStatus result = engine.WaitForJobs(false);
  user.join();
  EXPECT_TRUE(cancelledWhileRunning) << "the stop did not wake the wait";
  EXPECT_EQ(result.level, InstallerStatus::kCancel);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(running->runs, 1) << "returned before the running job finished";
  EXPECT_EQ(waiting->runs, 0);
}

// A stop noticed together with a job's ERROR: the CANCEL wins, with its empty text.
TEST_F(WaitForJobsTest, StopOverAPendingErrorGivesCancel) {
  Gate gate;
  RefPtr<TestJob> running = MakeJob(controller, kJobRead, [&](TestJob&) {
    gate.Wait();
    return true;
  });
  ASSERT_TRUE(controller.Schedule(running.get()));
  controller.GetStatusQueue().Push(InstallerStatus::MakeError("disk full"));
  engine.Stop();
  std::thread opener([&] {
    EXPECT_TRUE(Eventually([&] { return AnyPoolCancelling(controller); }));
    gate.Open();
  });
  InstallerStatus result = engine.WaitForJobs(false);
  opener.join();
  EXPECT_EQ(result.level, InstallerStatus::kCancel);
  EXPECT_EQ(result.message, "");
}

// A job's report wakes the wait while that job still runs; the ERROR cancels the rest.
TEST_F(WaitForJobsTest, ReportedErrorWakesTheWaitAndCancels) {
  Gate gate;
  RefPtr<TestJob> failing = MakeJob(controller, kJobDecompress, [&](TestJob& self) {
    self.ReportError(InstallerStatus::MakeError("bad patch"));
    gate.Wait();
    return false;
  });
  RefPtr<TestJob> later = MakeJob(controller, kJobRead, [&](TestJob&) {
    gate.Wait();
    return true;
  });
  RefPtr<TestJob> queued = MakeJob(controller, kJobRead);
  ASSERT_TRUE(controller.Schedule(failing.get()));
  ASSERT_TRUE(controller.Schedule(later.get()));
  ASSERT_TRUE(controller.Schedule(queued.get()));
  bool cancelledWhileRunning = false;
  std::thread opener([&] {
    cancelledWhileRunning = Eventually([&] { return AnyPoolCancelling(controller); });
    gate.Open();
  });
  InstallerStatus result = engine.WaitForJobs(false);
  opener.join();
  EXPECT_TRUE(cancelledWhileRunning) << "the report did not wake the wait";
  EXPECT_EQ(result.level, InstallerStatus::kError);
  EXPECT_EQ(result.message, "bad patch");
  EXPECT_EQ(queued->runs, 0) << "the pending job was not dropped";
}

// The cancel ends the jobs of the failure, not the work after it: a run that goes on past an
// error it may overlook (an optional part that failed) schedules more, and waits for it to end.
TEST_F(WaitForJobsTest, JobsScheduledAfterAFailureRun) {
  Gate gate;
  // Still running when the wait sees its report: the wait cancels.
  RefPtr<TestJob> failing = MakeJob(controller, kJobWrite, [&](TestJob& self) {
    self.ReportError(InstallerStatus::MakeError("disk full"));
    gate.Wait();
    return false;
  });
  ASSERT_TRUE(controller.Schedule(failing.get()));
  std::thread opener([&] {
    (void)Eventually([&] { return AnyPoolCancelling(controller); });
    gate.Open();
  });
  EXPECT_EQ(engine.WaitForJobs(false).level, InstallerStatus::kError);
  opener.join();

  RefPtr<TestJob> after = MakeJob(controller, kJobWrite);
  ASSERT_TRUE(controller.Schedule(after.get()));
  // Driven by hand first: a job that never starts would keep the wait below waiting for ever.
  ASSERT_TRUE(Eventually([&] {
    (void)controller.Update();
    return after->runs == 1;
  })) << "the later job never ran";
  EXPECT_EQ(engine.WaitForJobs(false).level, InstallerStatus::kSuccess);
}

// A run-inline job (the patch set-up) runs inside the wait's update and extends its graph there,
// admitting its bytes over a full budget without waiting; the wait goes on to the added job.
TEST_F(WaitForJobsTest, RunInlineJobExtendsTheGraphWithoutWaitingOnTheBudget) {
  controller.SetByteBudget(1 << 20);
  RefPtr<ByteAdmission> holder = controller.Admit(1 << 20);  // the budget is full
  RefPtr<TestJob> added;
  RefPtr<TestJob> setup = MakeJob(controller, kJobPatchSetup, [&](TestJob&) {
    added = MakeJob(controller, kJobPatch);
    added->HoldAdmission(controller.Admit(8 << 20));
    return controller.Schedule(added.get());
  });
  setup->SetRunInline(true);
  ASSERT_TRUE(controller.Schedule(setup.get()));
  auto before = steady_clock::now();
  InstallerStatus result = engine.WaitForJobs(false);
  EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(30));
  EXPECT_EQ(result.level, InstallerStatus::kSuccess);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->runs, 1);
  added = nullptr;
  holder = nullptr;
  EXPECT_EQ(controller.GetBytesInFlight(), 0u);
}

}  // namespace
}  // namespace InstallerJobTests
