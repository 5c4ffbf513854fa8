// The phase loop, the result rule, the job waits around Execute, the cancelAt stop and the
// weights, over fake operations that record their calls.
#include <algorithm>

#include <gtest/gtest.h>

#include "Corvanta/Installer/FileList/Test/FakeOperation.h"

namespace FileListTests {
namespace {

// Entries have the form "name.Step" and must match in full.
bool Contains(const Journal& journal, const std::string& entry) {
  return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

// One result through the rule: its level, whether it sits inside a non-fatal block of
// "executing", and whether a stop was requested before the phase.
struct RuleCase {
  const char* name;
  int32_t level;
  // The message of the returned status, and also the text expected in the collected one.
  const char* text;
  // Wraps "step" in two operations that enter and leave the non-fatal state.
  bool nonfatal;
  bool stop;
  bool goesOn;                // the phase returns true and the next operation runs
  int32_t collectedLevel;     // -1: nothing collected
  const char* logged;         // a part of the log expected, "" for an empty log
  const char* alsoLogged;     // a further part, or null
  const char* absent;         // a part the log must not hold, or null
};

// A text as the log file holds it: a key without a localisation is written between angle
// brackets, and the file escapes those.
std::string AsLogged(const std::string& text) {
  // Braces are the only characters replaced, so "{Warning}: careful" becomes "&lt;Warning&gt;:
  // careful".
  std::string out;
  for (char c : text) {
    if (c == '{') out += "&lt;";
    else if (c == '}') out += "&gt;";
    else out += c;
  }
  return out;
}

// The text of the cancel that a requested stop puts in place of another result.
const char* const kCanceled = "{InstallCanceled}";

// Without a stop, a message is only logged, a warning is logged and collected, and an error also
// ends the phase. Inside a non-fatal block an error counts as a plain message. Under a stop each
// row ends as a cancel, which ends the phase and is not collected.
const RuleCase kRuleCases[] = {
    {"Success", InstallerStatus::kSuccess, "", false, false, true, -1, "", nullptr, nullptr},
    {"MessageLogged", InstallerStatus::kMessage, "a note", false, false, true, -1, "a note", nullptr, "{Error}"},
    {"WarningCollected", InstallerStatus::kWarning, "careful", false, false, true, InstallerStatus::kWarning,
     "{Warning}: careful", nullptr, nullptr},
    {"ErrorStops", InstallerStatus::kError, "it broke", false, false, false, InstallerStatus::kError,
     "{Error}: it broke", nullptr, nullptr},
    {"ErrorInNonfatalGoesOnAsMessage", InstallerStatus::kError, "it broke", true, false, true, -1, "it broke",
     nullptr, "{Error}"},
    {"CancelStopsUncollected", InstallerStatus::kCancel, "user said no", false, false, false, -1, "user said no",
     nullptr, nullptr},
    {"WarningUnderStopBecomesCancel", InstallerStatus::kWarning, "careful", false, true, false, -1, kCanceled,
     nullptr, "careful"},
    // The real error stays in the log beside the cancel that replaced it.
    {"ErrorUnderStopKeepsItsText", InstallerStatus::kError, "it broke", false, true, false, -1, kCanceled,
     "{Error}: it broke", nullptr},
    // The stop is met by the opening operation's result, before the failing one runs.
    {"NonfatalBlockUnderStopCancelsAtOnce", InstallerStatus::kError, "it broke", true, true, false, -1, kCanceled,
     nullptr, "it broke"},
    {"CancelUnderStopKeepsItsText", InstallerStatus::kCancel, "user said no", false, true, false, -1, "user said no",
     nullptr, kCanceled},
};

class ResultRule : public PhaseTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(ResultRule, DecidesGoingOnCollectingAndLogging) {
  const RuleCase& c = GetParam();
  // The hook runs inside the Execute of "open", so the block is in force by the time "step"
  // returns its result.
  if (c.nonfatal) Add("open").During("Execute", [] { GetInstallerState().EnterNonfatal(); });
  Add("step").Returns("Execute", Status(c.level, c.text));
  Add("next");
  if (c.nonfatal) Add("close").During("Execute", [] { GetInstallerState().LeaveNonfatal(); });
  // A stop requested beforehand does not keep the first operation from running; it is met when
  // that operation's result is judged. Without a block that is "step", with one it is "open", and
  // then "step" never runs.
  if (c.stop) GetInstallerEngine().Stop();

  bool result = list.Execute(collected);
  EXPECT_EQ(result, c.goesOn);
  EXPECT_EQ(Contains(journal, "next.Execute"), c.goesOn);
  if (c.collectedLevel < 0) {
    EXPECT_TRUE(collected.empty());
  } else {
    // ASSERT rather than EXPECT, because the next lines read element 0.
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0].level, c.collectedLevel);
    EXPECT_EQ(collected[0].message, c.text);
  }
  std::string log = LogText();
  if (*c.logged) {
    EXPECT_NE(log.find(AsLogged(c.logged)), std::string::npos) << log;
  } else {
    EXPECT_TRUE(GetInstallLog().IsInstallLogEmpty());
  }
  if (c.alsoLogged) {
    EXPECT_NE(log.find(AsLogged(c.alsoLogged)), std::string::npos) << log;
  }
  if (c.absent) {
    EXPECT_EQ(log.find(AsLogged(c.absent)), std::string::npos) << log;
  }
  // Errors and cancels of an operation both leave the stop requested, while a phase that went on
  // leaves it clear.
  EXPECT_EQ(GetInstallerEngine().IsStopRequested(), !c.goesOn);
}

// The name of each row becomes part of the test name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Levels, ResultRule, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST_F(PhaseTest, AnErrorOfValidatingStopsEvenWhereExecutingWouldBeNonfatal) {
  Add("open").During("Execute", [] { GetInstallerState().EnterNonfatal(); });
  Add("step").Returns("Validate", InstallerStatus::MakeError("bad attribute")).Returns(
      "Execute", InstallerStatus::MakeError("failed copy"));
  Add("close").During("Execute", [] { GetInstallerState().LeaveNonfatal(); });
  // The same list passes here first: the failed copy lies between "open" and "close" and counts as
  // a message. "close" has left the block before validating begins.
  EXPECT_TRUE(list.Execute(collected));
  EXPECT_TRUE(collected.empty());
  // The hooks hang on Execute, so no block is opened while validating and the error of "step" ends
  // the phase.
  EXPECT_FALSE(list.Validate(collected));
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].message, "bad attribute");
  EXPECT_FALSE(Contains(journal, "close.Validate"));
}

TEST_F(PhaseTest, EmptyListRunsTheFinalWaitOnly) {
  EXPECT_TRUE(list.Validate(collected));
  EXPECT_TRUE(list.CalculateDiskSpaceAndInstallDurations(collected));
  EXPECT_EQ(list.GetTotalDiskSpace(), 0);
  EXPECT_TRUE(collected.empty());
  GetInstallerEngine().Stop();
  // With no operation to judge, the wait for jobs at the end still gives a result, and that is
  // where the stop is noticed.
  EXPECT_FALSE(list.Execute(collected));  // the final OK becomes CANCEL
  EXPECT_TRUE(collected.empty());
  EXPECT_NE(LogText().find(AsLogged(kCanceled)), std::string::npos);
}

TEST_F(PhaseTest, AListRunsThroughEveryPhaseInOrder) {
  // Raw weights 1 and 3 add up to 4, which gives shares of 0.25 and 0.75; the sizes add up to 120.
  Add("a").WithRawWeight(1.0f, 100);
  Add("b").WithRawWeight(3.0f, 20);
  EXPECT_TRUE(list.Validate(collected));
  EXPECT_TRUE(list.CalculateDiskSpaceAndInstallDurations(collected));
  EXPECT_TRUE(list.CheckForConflicts(collected));
  EXPECT_TRUE(list.Preflight(collected));
  EXPECT_TRUE(list.Execute(collected));
  EXPECT_TRUE(list.Postflight(collected));
  // Preflight, Execute and Postflight open a progress range before each step; the three earlier
  // phases do not.
  EXPECT_EQ(journal, (Journal{"a.Validate", "b.Validate", "a.Calculate", "b.Calculate", "a.ConflictCheck",
                              "b.ConflictCheck", "a.BeginProgress", "a.Preflight", "b.BeginProgress", "b.Preflight",
                              "a.BeginProgress", "a.Execute", "b.BeginProgress", "b.Execute", "a.BeginProgress",
                              "a.Postflight", "b.BeginProgress", "b.Postflight"}));
  EXPECT_EQ(list.GetTotalDiskSpace(), 120);
  EXPECT_FLOAT_EQ(list.GetOperation(0)->GetWeight(), 0.25f);
  EXPECT_FLOAT_EQ(list.GetOperation(1)->GetWeight(), 0.75f);
  // The ranges tile the phase from 0 in document order, and every range was popped again.
  auto* b = static_cast<FakeOperation*>(list.GetOperation(1));
  // The frame dates from the last BeginProgress, that of Postflight. The range of "b" starts at
  // 0.25, where "a" ended, and its width of 0.75 takes it to 1.
  EXPECT_FLOAT_EQ(b->frameAtStep_.base, 0.25f);
  EXPECT_FLOAT_EQ(b->frameAtStep_.scale, 0.75f);
  EXPECT_EQ(GetProgressStack().GetTopFrame().base, 0.0f);
  EXPECT_EQ(GetProgressStack().GetTopFrame().scale, 1.0f);
  EXPECT_TRUE(collected.empty());
}

// The fakes have raw weight 0, so their sum cannot serve as a divisor. Each of the four gets 1/4
// instead.
TEST_F(PhaseTest, WeightsThatAreAllZeroBecomeEqualShares) {
  for (const char* name : {"a", "b", "c", "d"}) Add(name);
  ASSERT_TRUE(list.CalculateDiskSpaceAndInstallDurations(collected));
  for (size_t i = 0; i < list.GetCount(); ++i) EXPECT_FLOAT_EQ(list.GetOperation(i)->GetWeight(), 0.25f);
}

TEST_F(PhaseTest, AFailedCalculationLeavesTotalsAndWeightsAlone) {
  Add("a").WithRawWeight(2.0f, 50).Returns("Calculate", InstallerStatus::MakeError("no size"));
  EXPECT_FALSE(list.CalculateDiskSpaceAndInstallDurations(collected));
  EXPECT_EQ(list.GetTotalDiskSpace(), 0);
  // The fake stores its raw figures before it returns the error. The weight stays at 2 instead of
  // being scaled to 1, and the 50 bytes do not enter the total.
  EXPECT_EQ(list.GetOperation(0)->GetWeight(), 2.0f);
}

// cancelAt over four operations of a quarter each: the operation whose Execute ran last.
struct CancelAtCase {
  const char* name;
  // Passed to InstallerSetOption as text, in percent of the phase.
  const char* option;
  const char* lastExecuted;
};

class CancelAt : public PhaseTest, public ::testing::WithParamInterface<CancelAtCase> {};

// Equal weights put the progress at 0.25, 0.5, 0.75 and 1 after the four operations. The limit is
// looked at after an operation has run: 0 still lets "a" execute, and 50 is met at the end of "b".
TEST_P(CancelAt, StopsExecutingWhereTheProgressReachesIt) {
  for (const char* name : {"a", "b", "c", "d"}) Add(name).WithRawWeight(1.0f);
  ASSERT_TRUE(list.CalculateDiskSpaceAndInstallDurations(collected));
  ASSERT_TRUE(InstallerSetOption(GetParam().option, kOptionCancelAt));
  EXPECT_TRUE(list.Preflight(collected));  // no other phase looks at it
  EXPECT_TRUE(Contains(journal, "d.Preflight"));
  // Even at 100, where all four operations have run, the phase reports failure.
  EXPECT_FALSE(list.Execute(collected));
  std::string last = std::string(GetParam().lastExecuted) + ".Execute";
  // The last entry of all, so the next operation did not even begin its progress.
  EXPECT_EQ(journal.back(), last);
  EXPECT_TRUE(GetInstallerEngine().IsStopRequested());
  EXPECT_TRUE(collected.empty());
}

// Text without digits acts like 0, and a leading space does not disturb the number.
INSTANTIATE_TEST_SUITE_P(Values, CancelAt,
                         ::testing::Values(CancelAtCase{"Zero", "0", "a"}, CancelAtCase{"NoDigits", "abc", "a"},
                                           CancelAtCase{"Half", " 50", "b"}, CancelAtCase{"All", "100", "d"}),
                         [](const ::testing::TestParamInfo<CancelAtCase>& info) { return std::string(info.param.name); });

TEST_F(PhaseTest, CancelAtStopsEvenAfterTheLastOperation) {
  Add("only");
  // The weights were never calculated, so the only operation has weight 0 and the progress stays
  // at 0, which already meets this limit.
  ASSERT_TRUE(InstallerSetOption("0", kOptionCancelAt));
  EXPECT_FALSE(list.Execute(collected));
}

// "first" has no wait flag, so its job error stays queued until "waits" asks for the jobs. That
// wait comes before BeginProgress, so the operation leaves no trace in the journal.
TEST_F(PhaseTest, AJobErrorBeforeExecuteTakesTheOperationsPlace) {
  Add("first").During("Execute", [] { QueueJobStatus(InstallerStatus::MakeError("job failed")); });
  Add("waits").WithFlags(FileOperation::kWaitForJobsBefore);
  EXPECT_FALSE(list.Execute(collected));
  EXPECT_FALSE(Contains(journal, "waits.BeginProgress"));
  EXPECT_FALSE(Contains(journal, "waits.Execute"));
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].message, "job failed");
}

// The fake itself returns OK. The wait after Execute finds the queued error, which then counts as
// the result of "queues" and stops the phase.
TEST_F(PhaseTest, AJobErrorAfterExecuteIsTheOperationsResult) {
  Add("queues")
      .WithFlags(FileOperation::kWaitForJobsAfter)
      .During("Execute", [] { QueueJobStatus(InstallerStatus::MakeError("job failed")); });
  // Without a wait flag "next" cannot be the one that picks up the error.
  Add("next").WithFlags(0);
  EXPECT_FALSE(list.Execute(collected));
  EXPECT_FALSE(Contains(journal, "next.Execute"));
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].message, "job failed");
}

// The wait belongs to "queues" and happens before "close" runs, so the block is still open when
// the job error is judged and it counts as a message.
TEST_F(PhaseTest, ANonfatalBlockTakesTheJobErrorsOfItsOperations) {
  Add("open").During("Execute", [] { GetInstallerState().EnterNonfatal(); });
  Add("queues")
      .WithFlags(FileOperation::kWaitForJobsAfter)
      .During("Execute", [] { QueueJobStatus(InstallerStatus::MakeError("job failed")); });
  Add("close").During("Execute", [] { GetInstallerState().LeaveNonfatal(); });
  Add("next");
  EXPECT_TRUE(list.Execute(collected));
  EXPECT_TRUE(Contains(journal, "next.Execute"));
  EXPECT_TRUE(collected.empty());
}

// Neither operation waits, so the error of the first stays queued while "b" runs and is found by
// the final wait. It is collected and fails the phase but, unlike an operation's own error,
// requests no stop.
TEST_F(PhaseTest, AFinalJobErrorFailsThePhaseWithoutAStop) {
  Add("a").WithFlags(0).During("Execute", [] { QueueJobStatus(InstallerStatus::MakeError("late job failed")); });
  Add("b").WithFlags(0);
  EXPECT_FALSE(list.Execute(collected));
  EXPECT_TRUE(Contains(journal, "b.Execute"));
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].message, "late job failed");
  EXPECT_FALSE(GetInstallerEngine().IsStopRequested());
}

TEST_F(PhaseTest, AStopDuringTheLastOperationCancelsIt) {
  // The fake runs its hook before it returns, so the stop is already set when the warning is
  // judged. The warning turns into a cancel and is not collected.
  Add("a").Returns("Execute", InstallerStatus::MakeWarning("slow")).During("Execute", [] {
    GetInstallerEngine().Stop();
  });
  EXPECT_FALSE(list.Execute(collected));
  EXPECT_TRUE(collected.empty());
}

// Each call of a phase starts at the first operation, and a finished run does not mark the list as
// done.
TEST_F(PhaseTest, AListRunsAgainFromTheStart) {
  Add("a");
  EXPECT_TRUE(list.CheckForConflicts(collected));
  EXPECT_TRUE(list.CheckForConflicts(collected));
  EXPECT_EQ(journal, (Journal{"a.ConflictCheck", "a.ConflictCheck"}));
}

}  // namespace
}  // namespace FileListTests
