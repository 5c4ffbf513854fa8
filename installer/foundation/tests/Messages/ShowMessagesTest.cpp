/*
 * Checks the two ways ShowMessages can answer. With a message log set through kOptionErrors it
 * appends a block to the log and returns the default button without showing a sheet. Otherwise it
 * hands the list to the installed presenter, returns the button clicked there and may pass the
 * first message to the usage report. Tests of a waiting sheet run ShowMessages on a second thread
 * and wait until the sheet is up before they cancel or click.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/SheetPresenters.h"
#include "Corvanta/Installer/Foundation/Test/OptionsTesting.h"
#include "Corvanta/Installer/Foundation/Test/ServicesTesting.h"
#include "Corvanta/Log.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "Corvanta/Time.h"

namespace Corvanta::Installer {
namespace {

using ScopedPresenter = Testing::ScopedService<SheetPresenter, SetSheetPresenter>;
using ScopedReport = Testing::ScopedService<UsageReport, SetUsageReport>;

// ShowMessages may run on another thread than the checks, so the list is locked, and Texts returns
// a copy that stays valid after the lock is released.
class RecordingReport : public UsageReport {
 public:
  void ReportError(const char* text) override {
    std::lock_guard<std::mutex> lock(mutex);
    texts.push_back(text);
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex);
    return texts;
  }

 private:
  std::mutex mutex;
  std::vector<std::string> texts;
};

InstallerStatus Status(int32_t level, const char* message) { return {level, message, InstallerStatus::NoAction}; }

constexpr int kWaitMs = 30000;  // only ever reached when a sheet never comes

class ShowMessagesTest : public Test::TempDirTest {
 protected:
  void SetUp() override {
    Testing::ResetOptions();
    Testing::ResetServices();
  }
  void TearDown() override {
    Testing::ResetOptions();
    Testing::ResetServices();
  }
  // Members are destroyed in reverse order, so the registration below goes before the report it
  // points to.
  RecordingReport report;
  ScopedReport scopedReport{&report};
};

TEST_F(ShowMessagesTest, TheMessageLogGetsOneBlockPerRequestByteForByte) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const int64_t seconds = 1798339374;  // Sun Dec 27 02:42:54 2026 UTC
  // The fake clock counts nanoseconds from its own epoch, so the Unix seconds are shifted by
  // kEpoch2000 first. With the zone set to UTC above, the date in the block does not depend on the
  // machine.
  Corvanta::Test::FakeClock clock((seconds - Time::kEpoch2000) * Time::kNsPerSecond);
  const std::string log = temp.Join("messages.txt");
  ASSERT_TRUE(InstallerSetOption(log.c_str(), kOptionErrors));
  // No click is scripted. The presenter is here only to show that no sheet reaches it.
  ScriptedSheetPresenter presenter;
  ScopedPresenter scoped(&presenter);

  // It starts as an error, so the success checked below must have been written by ShowMessages.
  InstallerStatus logStatus = InstallerStatus::MakeError("not set");
  EXPECT_EQ(ShowMessages({Status(InstallerStatus::kError, "Disk full"), Status(InstallerStatus::kWarning, "Slow disc"),
                          Status(InstallerStatus::kSuccess, "Done"), Status(InstallerStatus::kMessage, "Note"),
                          Status(InstallerStatus::kCancel, "Stopped")},
                         "Heading", "OK", "Cancel", 1, &logStatus),
            1);
  EXPECT_EQ(logStatus.level, InstallerStatus::kSuccess) << logStatus.message;
  // An empty list still gives a block; default button 2 names the second button.
  EXPECT_EQ(ShowMessages({}, "Heading", "OK", "Cancel", 2), 2);

  // Blocks are appended, each after a blank line. The level names are padded on the left to seven
  // characters, so the messages line up.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(log),
            "\r\n"
            "====  Message Log Sun Dec 27 02:42:54 2026  ====\r\n"
            "  ERROR: Disk full\r\n"
            "WARNING: Slow disc\r\n"
            "SUCCESS: Done\r\n"
            "MESSAGE: Note\r\n"
            " CANCEL: Stopped\r\n"
            "CLICKED: OK\r\n"
            "\r\n"
            "====  Message Log Sun Dec 27 02:42:54 2026  ====\r\n"
            "CLICKED: Cancel\r\n");
  // A run with a message log never waits for anyone and reports nothing.
  EXPECT_TRUE(presenter.Sheets().empty());
  EXPECT_TRUE(report.Texts().empty());
}

// The message log, like every log, keeps only its newest lines once it grows large.
TEST_F(ShowMessagesTest, AMessageLogPastItsBoundKeepsItsNewestLines) {
  const std::string log = temp.Join("messages.txt");
  std::string earlier;
  // The lines are numbered so that the oldest and the newest can be told apart, and the loop stops
  // just after the bound is passed.
  for (int i = 0; earlier.size() <= Log::kMaxLogBytes; ++i) earlier += "  ERROR: earlier " + std::to_string(i) + "\r\n";
  temp.WriteFile("messages.txt", earlier);
  ASSERT_TRUE(InstallerSetOption(log.c_str(), kOptionErrors));
  EXPECT_EQ(ShowMessages({Status(InstallerStatus::kError, "Disk full")}, "Heading", "OK", nullptr, 1), 1);
  const std::string text = Corvanta::Test::TempDir::ReadFile(log);
  // The extra 1000 bytes leave room for the block this call adds.
  EXPECT_LT(text.size(), Log::kKeptLogBytes + 1000);
  EXPECT_EQ(text.find(earlier.substr(0, 40)), std::string::npos);
  EXPECT_NE(text.find(earlier.substr(earlier.size() - 40)), std::string::npos);
  const std::string block = "  ERROR: Disk full\r\nCLICKED: OK\r\n";
  EXPECT_EQ(text.substr(text.size() - block.size()), block);
}

TEST_F(ShowMessagesTest, AMessageLogThatCannotBeWrittenIsAReportedFailure) {
  const std::vector<InstallerStatus> results = {Status(InstallerStatus::kError, "Disk full")};
  // The log can fail in two places: the file cannot be opened because its folder is missing, or it
  // opens and the write fails.
  struct Case {
    const char* name;
    std::string log;
    uint32_t failingWrite;  // 0: none
  } cases[] = {
      {"folder missing", temp.Join("missing/messages.txt"), 0},
      {"write fails", temp.Join("messages.txt"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(InstallerSetOption(c.log.c_str(), kOptionErrors));
    Corvanta::Test::FaultInjection faults;
    if (c.failingWrite) faults.FailFrom(Corvanta::Test::FileFault::kWrite, c.failingWrite);
    InstallerStatus logStatus;
    ::testing::internal::CaptureStderr();
    // A log that fails does not change the answer: default button 2 still comes back, and the
    // failure is told only through logStatus and the error output.
    EXPECT_EQ(ShowMessages(results, "Heading", "OK", "Cancel", 2, &logStatus), 2);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_GE(logStatus.level, InstallerStatus::kError);
    // The messages reach the run's console instead of being lost.
    EXPECT_NE(reported.find(c.log), std::string::npos) << reported;
    EXPECT_NE(reported.find("  ERROR: Disk full"), std::string::npos) << reported;
  }
}

TEST_F(ShowMessagesTest, SheetsShowTheListAndReportItsFirstError) {
  // The one request without a sheet is a lone cancellation with no text and no second button. Only
  // the first entry can be reported, and only as an error or warning with text: in the row with an
  // empty first message the "x" behind it is not used instead.
  struct Case {
    const char* name;
    std::vector<InstallerStatus> results;
    const char* button2;
    int32_t click;
    size_t sheets;
    const char* reported;  // null: no report
  } cases[] = {
      {"a silent cancellation", {Status(InstallerStatus::kCancel, "")}, nullptr, 2, 0, nullptr},
      {"a cancellation with a second button", {Status(InstallerStatus::kCancel, "")}, "Retry", 2, 1, nullptr},
      {"a cancellation with its message", {Status(InstallerStatus::kCancel, "Stopped")}, nullptr, 1, 1, nullptr},
      {"an error first", {Status(InstallerStatus::kError, "Disk full"), Status(InstallerStatus::kWarning, "w")},
       "Retry", 2, 1, "Disk full"},
      {"a warning first", {Status(InstallerStatus::kWarning, "Slow disc")}, nullptr, 1, 1, "Slow disc"},
      {"an empty first message", {Status(InstallerStatus::kError, ""), Status(InstallerStatus::kError, "x")}, nullptr,
       1, 1, nullptr},
      {"an empty list", {}, nullptr, 1, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingReport caseReport;
    ScopedReport scopedCaseReport(&caseReport);
    ScriptedSheetPresenter presenter({c.click});
    ScopedPresenter scoped(&presenter);
    // Without a sheet the default button 1 answers. The silent row scripts a click of 2, so a
    // result taken from the presenter would show.
    const int32_t expected = c.sheets ? c.click : 1;
    EXPECT_EQ(ShowMessages(c.results, "Heading", "OK", c.button2, 1), expected);
    const std::vector<ScriptedSheetPresenter::Sheet> sheets = presenter.Sheets();
    ASSERT_EQ(sheets.size(), c.sheets);
    if (c.sheets) {
      EXPECT_EQ(sheets[0].heading, "Heading");
      EXPECT_EQ(sheets[0].results.size(), c.results.size());
      EXPECT_EQ(sheets[0].button2.has_value(), c.button2 != nullptr);
    }
    EXPECT_EQ(caseReport.Texts(), c.reported ? std::vector<std::string>{c.reported} : std::vector<std::string>{});
    EXPECT_FALSE(GetMessageSheetFlag());
  }
}

TEST_F(ShowMessagesTest, ASheetClosedFromOutsideAnswersNoButton) {
  ScriptedSheetPresenter presenter;  // waits
  ScopedPresenter scoped(&presenter);
  // ShowMessages returns only once its sheet is answered, so it needs a thread of its own.
  auto answer = std::async(std::launch::async, [] {
    return ShowMessages({Status(InstallerStatus::kError, "Disk full")}, "Heading", "Retry", "Skip", 1);
  });
  // Waiting first makes sure that the flag check and the cancel below meet a sheet that is up.
  ASSERT_TRUE(presenter.WaitForSheets(1, kWaitMs));
  EXPECT_TRUE(GetMessageSheetFlag());
  CancelMessages();
  const int32_t got = answer.get();
  // Not the second button: "Skip" was never clicked.
  EXPECT_EQ(got, SheetPresenter::kCancelled);
  EXPECT_NE(got, SheetPresenter::kSecondButton);
  EXPECT_FALSE(GetMessageSheetFlag());
}

// Holds the first sheet's return until the second sheet is up, the order in which a sheet that
// closes late would take the flag down under the newer sheet.
class LateClosingPresenter : public ScriptedSheetPresenter {
 public:
  int32_t ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading, const char* button1,
                         const char* button2) override {
    // This must be asked before the base call, which adds the sheet to the list.
    const bool first = Sheets().empty();
    const int32_t answer = ScriptedSheetPresenter::ShowErrorSheet(results, heading, button1, button2);
    if (first) {
      EXPECT_TRUE(WaitForSheets(2, kWaitMs));
    }
    return answer;
  }
};

TEST_F(ShowMessagesTest, ANewRequestClosesTheSheetThatIsUp) {
  LateClosingPresenter presenter;
  ScopedPresenter scoped(&presenter);
  auto first = std::async(std::launch::async, [] {
    return ShowMessages({Status(InstallerStatus::kWarning, "first")}, "One", "OK", "Skip", 1);
  });
  ASSERT_TRUE(presenter.WaitForSheets(1, kWaitMs));
  // This request closes the first sheet, whose thread is then held in LateClosingPresenter until
  // the second sheet is up.
  auto second = std::async(std::launch::async, [] {
    return ShowMessages({Status(InstallerStatus::kWarning, "second")}, "Two", "OK", nullptr, 1);
  });
  // The first call has now finished completely, its handling of the flag included. Had it simply
  // cleared the flag on its way out, the check below would fail.
  EXPECT_EQ(first.get(), SheetPresenter::kCancelled);
  ASSERT_TRUE(presenter.WaitForSheets(2, kWaitMs));
  // The first sheet has gone; the second is still up, and the engine must know.
  EXPECT_TRUE(GetMessageSheetFlag());
  ASSERT_TRUE(presenter.Click(SheetPresenter::kFirstButton));
  EXPECT_EQ(second.get(), SheetPresenter::kFirstButton);
  EXPECT_FALSE(GetMessageSheetFlag());
  // One cancel in all: the second request closing the first sheet. An ordinary click adds none.
  EXPECT_EQ(presenter.Cancels(), 1);
  EXPECT_EQ(presenter.Sheets()[1].heading, "Two");
}

}  // namespace
}  // namespace Corvanta::Installer
