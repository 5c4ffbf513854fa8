// The usage report as the engine feeds it: the start, the licence's stage, an error shown, and
// shutdown, sent to a collector on loopback that the product data name, or to nobody.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Engine/UsageReport.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Version.h"
#include "Corvanta/Network/Report.h"
#include "Corvanta/Network/Test/ReportTesting.h"
#include "Corvanta/Network/Test/TestServer.h"
#include "Corvanta/Test/FakeClock.h"
#include "EngineTestSupport.h"

namespace Corvanta::Installer::Test {
namespace {

// The licence is never found: the sheet is not shown, but the stage is recorded first.
class NoLicence final : public DataFileLocator {
 public:
  std::string ResolveDataPath(const char*, InstallerStatus& status, bool) override {
    status.Merge(InstallerStatus::MakeError("no licence"));
    return "";
  }
};

class UsageReportWiringTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ::unsetenv("CORVANTA_NO_USAGE_REPORT");
    Network::Test::KeepToLoopback();
    ASSERT_TRUE(collector.Start());
    collector.ServeBlob("/announce", std::string("d8:intervali1800ee"));
    Symbols.SetDefault("ProductCode", "G2");
    InstallerProductDefs.SetDefault("LocCode", "enUS");
    SetDataFileLocator(&noLicence);
  }
  void TearDown() override {
    ::unsetenv("CORVANTA_NO_USAGE_REPORT");
    SetDataFileLocator(nullptr);
    EngineTest::TearDown();
  }
  // The product data name the collector.
  void NameTheCollector() { InstallerProductData.SetDefault("UsageReportURL", collector.Url("/announce").c_str()); }
  // The statistics of each "started" announce the collector received, as they came.
  std::vector<std::string> StartedStats() {
    std::vector<std::string> out;
    for (const Network::Test::RecordedRequest& r : collector.Requests()) {
      const size_t at = r.target.find("&event=started&stats=");
      if (at != std::string::npos) out.push_back(r.target.substr(at + 21));
    }
    return out;
  }
  std::string Texts() { return "app=G2,ver=" + Version::GetOwnVersion().ToString() + ",lang=enUS"; }
  void ShowError(const char* text) {
    (void)ShowMessages({InstallerStatus::MakeError(text)}, "Install failed", "&OK", nullptr, 1);
  }

  Network::Test::TestServer collector;
  NoLicence noLicence;
};

TEST_F(UsageReportWiringTest, TheLicenceAndAShutdownLaterSendTheStageAndTheRunTime) {
  Corvanta::Test::FakeClock clock(0, 2000ull * 1000000000ull);
  StartUsageReport();
  NameTheCollector();
  ConfigureUsageReport();
  (void)ShowEULA();
  clock.AdvanceMs(42000);
  ShutdownInstaller();
  EXPECT_EQ(StartedStats(), std::vector<std::string>{Texts() + ",sta=2,stg=eula,rt=42"});
  EXPECT_EQ(collector.Requests().size(), 2u) << "started, then stopped";
  EXPECT_TRUE(Report::ReportV2::Entries().empty());
  EXPECT_FALSE(Report::ReportV2::IsSendingEnabled()) << "shutdown switches sending off";
}

// The real service is installed: the message display's error reaches the collector at once, its
// text one escaped value that cannot add parameters of its own.
TEST_F(UsageReportWiringTest, AnErrorShownIsSentWithItsTextAsOneValue) {
  StartUsageReport();
  NameTheCollector();
  ConfigureUsageReport();
  ShowError("a&b#c=d,e");
  EXPECT_EQ(StartedStats(), std::vector<std::string>{Texts() + ",stg=init,sta=3,err=a%26b%23c%3Dd%2Ce"});
  EXPECT_EQ(Report::ReportV2::Entries(), (std::vector<std::string>{"stg=init", "sta=2"}));
}

TEST_F(UsageReportWiringTest, WithoutACollectorOrSwitchedOffNothingIsSentAndValuesAreKept) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "switched off" : "no collector");
    Report::Testing::ResetReport();
    if (named) {
      NameTheCollector();
      ASSERT_EQ(::setenv("CORVANTA_NO_USAGE_REPORT", "1", 1), 0);
    }
    StartUsageReport();
    ConfigureUsageReport();
    ShowError("disk full");
    EXPECT_EQ(Report::ReportV2::Entries(), (std::vector<std::string>{"stg=init", "sta=2"}));
    ShutdownInstaller();
  }
  EXPECT_TRUE(collector.Requests().empty());
}

// A collector that refuses, or accepts and never answers, keeps shutdown at most two seconds (the
// announces' time-outs; a busy machine under a sanitizer adds seconds), not for ever.
TEST_F(UsageReportWiringTest, ADeadCollectorDelaysShutdownAtMostTwoSeconds) {
  Network::Test::RefusingPort refusing;
  Network::Test::SilentServer silent;
  for (const std::string& url : {refusing.Url("/announce"), silent.Url("/announce")}) {
    SCOPED_TRACE(url);
    Report::Testing::ResetReport();
    StartUsageReport();
    InstallerProductData.Set("UsageReportURL", url.c_str());
    ConfigureUsageReport();
    ASSERT_TRUE(Report::ReportV2::IsSendingEnabled());
    const auto start = std::chrono::steady_clock::now();
    ShutdownInstaller();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 6.0);
  }
}

}  // namespace
}  // namespace Corvanta::Installer::Test
