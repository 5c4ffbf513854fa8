/*
 * Exercises the report's ordered list of name=value entries and the functions that fill it in.
 * ReportStatus writes sta, ReportStartTiming and ReportPageStage write stg, and ReportRunTime
 * writes rt from the time since the last start or error. A time of 0 passed to the timing
 * functions means the current time, which the tests control through a fake clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Corvanta/Network/Report.h"
#include "Corvanta/Network/Test/ReportTesting.h"
#include "Corvanta/Test/FakeClock.h"
#include "Report/ReportTestSupport.h"

namespace Corvanta::Report {
namespace {
using Fixture::ReportTest;
using Entries = std::vector<std::string>;

TEST_F(ReportTest, AValueSetAgainMovesToTheEnd) {
  ReportV2::SetString("stg", "init");
  ReportV2::SetInt("sta", 2);
  ReportV2::SetInt64("rt", 5);
  ReportV2::SetInt("sta", 3);
  EXPECT_EQ(ReportV2::Entries(), (Entries{"stg=init", "rt=5", "sta=3"}));

  ReportV2::Remove("rt");
  // Removing a name that is not in the list changes nothing.
  ReportV2::Remove("none");
  EXPECT_EQ(ReportV2::Entries(), (Entries{"stg=init", "sta=3"}));

  ReportV2::SetSendingEnabled(true);
  // Clear empties the list and also turns sending off.
  ReportV2::Clear();
  EXPECT_TRUE(ReportV2::Entries().empty());
  EXPECT_FALSE(ReportV2::IsSendingEnabled());
}

// The limit counts the whole entry, name included: "err=" takes 4 characters, which leaves 251 for
// the value. The negative number lies outside 32 bits, so it shows that SetInt64 keeps the full
// width.
TEST_F(ReportTest, AFormattedValueIsCutTo255Characters) {
  ReportV2::SetString("err", std::string(300, 'x'));
  ReportV2::SetInt64("rt", -9000000000ll);
  Entries entries = ReportV2::Entries();
  EXPECT_EQ(entries[0], "err=" + std::string(251, 'x'));
  EXPECT_EQ(entries[1], "rt=-9000000000");
}

// The first flag decides alone: when it is set the status is 1 whatever the second says. Otherwise
// the second picks 2 or 3.
TEST_F(ReportTest, StatusFlags) {
  struct Case {
    bool first, second;
    const char* entry;
  } cases[] = {{true, true, "sta=1"}, {true, false, "sta=1"}, {false, true, "sta=2"}, {false, false, "sta=3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ReportStatus(c.first, c.second);
    EXPECT_EQ(ReportV2::Entries(), Entries{c.entry});
  }
}

TEST_F(ReportTest, AStartAFirstPageAndAShutdown90SecondsLaterGiveTheRunTime) {
  // The second argument is in nanoseconds, so the clock starts at 5000 s and the shutdown falls at
  // 5090 s.
  Corvanta::Test::FakeClock clock(0, 5000ull * 1000000000ull);
  Tracker::SetStatsTexts("Gravok II", "1.0", "enUS");
  ReportStatus(false, true);
  ReportStartTiming(0);
  EXPECT_EQ(GetReportClock(), 5000u);
  ReportPageStage("InstallerPage.xml");
  clock.AdvanceMs(90000);
  ReportRunTime(0);
  EXPECT_EQ(Testing::Statistics(), "&stats=app=Gravok%20II,ver=1.0,lang=enUS,sta=2,stg=frnt,rt=90");
  EXPECT_EQ(GetReportClock(), 90u);  // the clock became the run time
}

TEST_F(ReportTest, RunTimeIsRecordedOnlyAfterAStartAndForALaterTime) {
  // Without a start the clock is 0 and the call records nothing.
  ReportRunTime(100);
  EXPECT_TRUE(ReportV2::Entries().empty());
  EXPECT_EQ(GetReportClock(), 0u);

  ReportStartTiming(100);
  ReportRunTime(100);  // not later
  ReportRunTime(40);   // earlier
  EXPECT_EQ(ReportV2::Entries(), Entries{"stg=init"});
  // 130 - 100 = 30 shows that the two ignored calls left the start time at 100.
  ReportRunTime(130);
  EXPECT_EQ(ReportV2::Entries(), (Entries{"stg=init", "rt=30"}));
}

TEST_F(ReportTest, AnErrorReportLeavesNoErrorAndRestartsTheClock) {
  Corvanta::Test::FakeClock clock(0, 1000ull * 1000000000ull);
  ReportStatus(false, true);
  ReportStartTiming(0);
  clock.AdvanceMs(20000);
  // The report happens at 1000 + 20 = 1020 s, which is returned and becomes the new start. The run
  // time taken at 1050 s is therefore 30, not 50.
  EXPECT_EQ(ReportError("disk full"), 1020u);
  // Afterwards err is gone and sta is 2 again, now behind stg because it was set anew.
  EXPECT_EQ(ReportV2::Entries(), (Entries{"stg=init", "sta=2"}));
  clock.AdvanceMs(30000);
  ReportRunTime(0);
  EXPECT_EQ(ReportV2::Entries(), (Entries{"stg=init", "sta=2", "rt=30"}));
}

TEST_F(ReportTest, PageStages) {
  struct Case {
    const char* file;
    const char* stage;  // "init": unchanged
  } cases[] = {
      {"InstallerPage.xml", "frnt"},
      {"Pages/enUS/InstallerPage.xml", "frnt"},
      {"OldInstallerPage.xml.bak", "frnt"},
      {"LangSelection.xml", "lngs"},
      {"InstallerInfo.xml", "fldr"},
      {"InstallerInfo.xml/InstallerPage.xml", "frnt"},  // tested in order
      {"LangSelection.xml+InstallerInfo.xml", "lngs"},
      {"installerpage.xml", "init"},  // case-sensitive
      {"InstallComplete.xml", "init"},
      {"", "init"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Puts the stage back to init, so a name that matches nothing cannot pass on the stage of the
    // case before. Names match anywhere in the path.
    ReportStartTiming(1);
    ReportPageStage(c.file);
    EXPECT_EQ(ReportV2::Entries(), Entries{std::string("stg=") + c.stage});
  }
}

}  // namespace
}  // namespace Corvanta::Report
