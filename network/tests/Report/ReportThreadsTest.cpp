#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Corvanta/Network/Report.h"
#include "Corvanta/Network/Test/ReportTesting.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "Report/ReportTestSupport.h"

namespace Corvanta::Report {
namespace {
using Network::Test::RecordedRequest;
using Network::Test::TestServer;
using ReportThreadsTest = Fixture::ReportTest;

// The install thread reports errors while the main thread loads pages: every announce carries one
// whole error with sta=3, and the values end as one status, one stage and no error.
TEST_F(ReportThreadsTest, ErrorsFromOneThreadWhilePagesLoadOnAnother) {
  Network::Test::KeepToLoopback();
  TestServer collector;
  ASSERT_TRUE(collector.Start());
  collector.ServeBlob("/announce", std::string("ok"));
  Tracker::SetAnnounceUrl(collector.Url("/announce"));
  ReportV2::SetSendingEnabled(true);
  ReportStatus(false, true);
  ReportStartTiming(0);

  std::thread install([] {
    for (int i = 0; i < 20; ++i) (void)ReportError("file " + std::to_string(i) + " failed");
  });
  std::thread pages([] {
    static const char* const files[] = {"InstallerPage.xml", "LangSelection.xml", "InstallerInfo.xml"};
    for (int i = 0; i < 3000; ++i) {
      ReportPageStage(files[i % 3]);
      ReportStatus(false, true);
      (void)ReportV2::Entries();
    }
  });
  install.join();
  pages.join();

  int started = 0;
  for (const RecordedRequest& r : collector.Requests()) {
    if (r.target.find("event=started") == std::string::npos) continue;
    ++started;
    const std::string stats = Fixture::DecodedStats(r.target);
    EXPECT_NE(stats.find(",sta=3,err=file "), std::string::npos) << stats;
    EXPECT_EQ(stats.find("sta=2"), std::string::npos) << stats;
  }
  EXPECT_EQ(started, 20);
  std::vector<std::string> entries = ReportV2::Entries();
  EXPECT_EQ(entries.size(), 2u);  // stg and sta
  for (const std::string& e : entries) EXPECT_NE(e.rfind("err=", 0), 0u) << e;
}

}  // namespace
}  // namespace Corvanta::Report
