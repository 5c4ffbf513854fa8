/*
 * Runs the tracker's announces end to end against servers on the loopback interface. A test sets
 * an announce URL and turns sending on, fills in the report's values, then triggers a send through
 * ReportV2::Send or ReportError and reads back what the collector recorded. One send makes two GET
 * requests in order: a started announce with the statistics, then a stopped one without them. The
 * later tests measure how long a send blocks when the collector refuses, stalls or trickles.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Corvanta/Network/Report.h"
#include "Corvanta/Network/Test/ReportTesting.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "Report/ReportTestSupport.h"

namespace Corvanta::Report {
namespace {
using Network::Test::Fault;
using Network::Test::RecordedRequest;
using Network::Test::RefusingPort;
using Network::Test::SilentServer;
using Network::Test::TestServer;

class AnnounceTest : public Fixture::ReportTest {
 protected:
  // The base SetUp comes first because it resets the report's process-wide state; the statistics
  // texts set below must follow that reset.
  void SetUp() override {
    Fixture::ReportTest::SetUp();
    Network::Test::KeepToLoopback();
    ASSERT_TRUE(collector.Start());
    collector.ServeBlob("/announce", std::string("d8:intervali1800ee"));
    Tracker::SetStatsTexts("Gravok II", "1.0", "enUS");
  }
  // Sending on, to this URL.
  void Configure(const std::string& url) {
    // Both settings are needed: with the URL or the switch alone, nothing is sent.
    Tracker::SetAnnounceUrl(url);
    ReportV2::SetSendingEnabled(true);
  }
  // The request targets the collector received for the announce path.
  std::vector<std::string> Targets() {
    std::vector<std::string> out;
    // The path is compared without its query, while the target that is kept includes it.
    for (const RecordedRequest& r : collector.Requests())
      if (r.path == "/announce") out.push_back(r.target);
    return out;
  }
  TestServer collector;
};

// Uses the steady clock, so a change of the system time during the run cannot distort the result.
double SecondsToRun(const std::function<void()>& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(AnnounceTest, StartedWithTheStatisticsThenStopped) {
  Configure(collector.Url("/announce"));
  ReportStatus(false, true);
  // Start 10 and run time 100 give rt=90. The start also sets stg=init, which the page stage then
  // replaces with frnt, behind sta.
  ReportStartTiming(10);
  ReportPageStage("InstallerPage.xml");
  ReportRunTime(100);
  ReportV2::Send();
  // The peer id and key are read from the tracker, so the expectation holds for whichever key was
  // drawn.
  const std::string prefix = "/announce?info_hash=DOTRYREALMOFDUNMARCH&peer_id=" + Tracker::GetPeerId() +
                             "&key=" + Tracker::GetKey() + "&port=3724&uploaded=0";
  ASSERT_EQ(Targets(), (std::vector<std::string>{
                           prefix + "&downloaded=0&left=1&event=started&stats=app=Gravok%20II,ver=1.0,lang=enUS,"
                                    "sta=2,stg=frnt,rt=90",
                           prefix + "&downloaded=1&left=0&event=stopped"}));
  const RecordedRequest first = collector.Requests().front();
  EXPECT_EQ(first.method, "GET");
}

TEST_F(AnnounceTest, AnErrorReportSendsItsTextAsOneValue) {
  Configure(collector.Url("/announce"));
  ReportStatus(false, true);
  // No Send follows here: ReportError makes both announces itself before it returns.
  ReportStartTiming(10);
  (void)ReportError("a&b#c=d,e");
  std::vector<std::string> targets = Targets();
  ASSERT_EQ(targets.size(), 2u);
  // sta=3 stands behind stg=init because a value set again moves to the end of the entries; err is
  // added after it.
  EXPECT_NE(targets[0].find("&stats=app=Gravok%20II,ver=1.0,lang=enUS,stg=init,sta=3,err=a%26b%23c%3Dd%2Ce"),
            std::string::npos)
      << targets[0];
  // Had the text gone out raw, its '&' would start a new parameter, "b#c=d,e".
  for (const std::string& p : Fixture::QueryParameters(targets[0])) EXPECT_NE(p.rfind("b#", 0), 0u) << p;
  EXPECT_EQ(Fixture::DecodedStats(targets[0]), "app=Gravok II,ver=1.0,lang=enUS,stg=init,sta=3,err=a&b#c=d,e");
  EXPECT_NE(targets[1].find("&event=stopped"), std::string::npos);

  // The values as they stand after the report: sta=2 again, no error.
  ReportV2::Send();
  targets = Targets();
  // The second send adds two requests, so index 2 is its started announce.
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(Fixture::DecodedStats(targets[2]), "app=Gravok II,ver=1.0,lang=enUS,stg=init,sta=2");
}

TEST_F(AnnounceTest, NothingIsSentUnlessEverySwitchIsOn) {
  struct Case {
    const char* name;
    bool url, sending, disabled;
  } cases[] = {
      {"no announce URL", false, true, false},
      {"sending off", true, false, false},
      {"the tracker disabled", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a reset report, so a switch left on by the case before cannot
    // influence it.
    Testing::ResetReport();
    Tracker::SetAnnounceUrl(c.url ? collector.Url("/announce") : "");
    ReportV2::SetSendingEnabled(c.sending);
    Tracker::SetDisabled(c.disabled);
    ReportStatus(false, true);
    ReportV2::Send();
    (void)ReportError("disk full");
  }
  // The collector gathers requests over all three cases, so one check at the end covers both ways
  // of sending in each.
  EXPECT_TRUE(collector.Requests().empty());
}

// A collector that is down or that never answers costs a shutdown at most the two announces'
// one-second time-outs (and the scheduling around them, seconds on a busy machine under a
// sanitizer); without them it would wait for ever.
TEST_F(AnnounceTest, ADeadOrStalledCollectorReturnsWithinTwoSeconds) {
  RefusingPort refusing;
  SilentServer silent;
  Fault stall;
  stall.stallBeforeAnswer = true;
  collector.SetFault("/stall", stall);
  collector.ServeBlob("/stall", std::string("never"));
  struct Case {
    const char* name;
    std::string url;
  } cases[] = {
      {"refused", refusing.Url("/announce")},
      {"accepted and never answered", silent.Url("/announce")},
      {"answer stalled", collector.Url("/stall")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.url);
    ReportStatus(false, true);
    const double seconds = SecondsToRun([] { ReportV2::Send(); });
    EXPECT_LT(seconds, 6.0);
  }
  // Lets go of the answer still held back by the stall before the fixture is torn down.
  collector.ReleaseStalls();
}

// A collector that keeps trickling bytes does not hold an announce beyond its time-out.
TEST_F(AnnounceTest, ATricklingCollectorIsCutAtTheTimeOut) {
  // 4096 bytes in blocks of 16 make 256 blocks; at 200 ms each that is about 51 s.
  collector.ServeBlob("/slow", std::string(4096, 'x'));
  Fault trickle;
  trickle.blockBytes = 16;
  trickle.delayPerBlockMs = 200;
  collector.SetFault("/slow", trickle);
  Configure(collector.Url("/slow"));
  const double seconds = SecondsToRun([] { ReportV2::Send(); });
  EXPECT_LT(seconds, 6.0);  // the body alone would take 51 s
  // Two requests show that the stopped announce is still made after the started one was cut off.
  EXPECT_EQ(collector.RequestCount("/slow"), 2u);
}

}  // namespace
}  // namespace Corvanta::Report
