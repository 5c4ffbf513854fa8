// The headless bridge while a controlling agent drives the installer: progress and its texts go
// to the agent, and the message sheet sends its text to the agent instead of asking anyone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/SheetPresenters.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/ServicesTesting.h"

namespace {

namespace I = Corvanta::Installer;
using Corvanta::Frontend::HeadlessBridge;
using ScopedEngine = I::Testing::ScopedService<I::EngineService, I::SetEngineService>;
using ScopedReport = I::Testing::ScopedService<I::UsageReport, I::SetUsageReport>;

// An engine with an agent attached: what reaches the agent, one line each.
class AgentEngine : public I::EngineService {
 public:
  bool IsStopRequested() override { return stopped; }
  bool IsAgentLinkActive() override { return active; }
  // Keeps both numbers, so a test checks the percent and the total it is measured against.
  void ReportProgressToAgent(int32_t percent, int32_t total) override {
    sent.push_back("progress " + std::to_string(percent) + "/" + std::to_string(total));
  }
  void ReportMessageToAgent(const char* text) override { sent.push_back(std::string("message ") + text); }
  // The flag becomes the word "repair" in the record, which lets one string comparison cover the
  // code, the flag and the text.
  bool SendTextToAgent(const char* text, uint32_t code, bool flag) override {
    sent.push_back("text " + std::to_string(code) + (flag ? " repair " : " ") + text);
    return true;
  }
  // Both switches can be changed in the middle of a test, so one bridge can be tried with and
  // without an agent, and before and after a stop.
  bool active = true;
  bool stopped = false;
  std::vector<std::string> sent;
};

// Records the page names in the order in which their stages are reported.
class PageStages : public I::UsageReport {
 public:
  void ReportPageStage(const char* pageFile) override { pages.push_back(pageFile); }
  std::vector<std::string> pages;
};

// Output goes to a temporary file and the terminal is off, so progress is written as plain step
// lines. A null presenter suits tests in which no sheet is put to the user.
HeadlessBridge::Options Quiet(I::SheetPresenter* messages) {
  HeadlessBridge::Options options;
  options.out = tmpfile();
  options.terminal = false;
  options.messages = messages;
  return options;
}

// The order of the sent lines matters as much as their content: messages and progress share one
// list.
TEST(HeadlessAgent, ProgressRisesInWholePercentsAndTextsFollow) {
  AgentEngine engine;
  ScopedEngine installed(&engine);
  HeadlessBridge bridge(Quiet(nullptr));
  bridge.ProgressSheetShow("");
  bridge.ProgressSheetSetMessage("Copying Data");
  // The agent gets 0.034 * 100 + 0.499999 = 3.899999, cut to 3. The empty patch name leaves the
  // current text alone, so no message goes with it.
  bridge.ProgressSheetUpdateBar(0.034f, "");
  bridge.ProgressSheetUpdateBar(0.034f, "");  // the bar does not move: nothing
  bridge.ProgressSheetUpdateBar(0.02f, "");   // nor back
  // Forcing the text skips the 100 ms limit between updates; the %s is filled with the file name
  // before the agent hears of it.
  bridge.SetWidgetText(bridge.GetProgressTextWidget(0), "Levels.txt", "Installing %s", true);
  bridge.SetProgressValue(1.0f, 0);
  bridge.SetProgressValue(1.0f, 1);  // another bar than the page's first: not the progress
  EXPECT_EQ(engine.sent, (std::vector<std::string>{"message Copying Data", "progress 3/1000000",
                                                   "message Installing Levels.txt", "progress 100/1000000"}));
}

// Shows three sheets through one bridge: the first without an agent, the second with one, the
// third after a stop was requested. The presenter holds a single scripted answer, 2, meant for the
// first.
TEST(HeadlessAgent, TheMessageSheetSendsItsTextAndAsksNobody) {
  AgentEngine engine;
  ScopedEngine installed(&engine);
  I::ScriptedSheetPresenter messages({2});
  HeadlessBridge bridge(Quiet(&messages));
  I::SetBridge(&bridge);
  // The second sheet's button carries this same text, and its record is expected to have the
  // repair flag; the third has no second button and no flag.
  I::InstallerLocalization.Set("RepairButton", "Repair");
  const std::vector<I::InstallerStatus> results{I::InstallerStatus::MakeError("disk full"),
                                                I::InstallerStatus::MakeWarning(""),
                                                I::InstallerStatus::MakeWarning("Data/Levels.txt")};
  engine.active = false;
  EXPECT_EQ(I::InstallerShowErrorSheet(results, "Retry?", "Retry", "Cancel"), 2) << "asked without an agent";
  engine.active = true;
  // The user's answer to the earlier sheet is no answer to this one.
  EXPECT_EQ(I::InstallerShowErrorSheet(results, "Install failed", "OK", "Repair"), 0);
  // The stop changes the expected code from 1 to 3.
  engine.stopped = true;
  EXPECT_EQ(I::InstallerShowErrorSheet(results, "Install stopped", "OK", nullptr), 0);
  // The bridge and the localised strings are global, so both are reset before the local bridge
  // goes away and later tests begin.
  I::SetBridge(nullptr);
  I::InstallerLocalization.Clear();
  EXPECT_EQ(messages.Sheets().size(), 1u) << "nothing is asked while the agent answers";
  // The heading is followed by two bars, then one line for each message. The warning with an empty
  // message adds no line.
  EXPECT_EQ(engine.sent, (std::vector<std::string>{"text 1 repair Install failed||disk full\nData/Levels.txt\n",
                                                   "text 3 Install stopped||disk full\nData/Levels.txt\n"}));
}

// With no earlier sheet and no scripted presenter, the answer can only be the 0 that is stored
// before the text is sent.
TEST(HeadlessAgent, TheFirstSheetAnAgentAnswersGivesNoButton) {
  AgentEngine engine;
  ScopedEngine installed(&engine);
  HeadlessBridge bridge(Quiet(nullptr));
  EXPECT_EQ(bridge.ShowErrorSheet({I::InstallerStatus::MakeError("disk full")}, "Install failed", "OK", nullptr), 0);
}

// The stage is reported before the abort is looked at, so a refused page is recorded like a loaded
// one.
TEST(HeadlessAgent, EachPageAskedForReportsItsStage) {
  PageStages report;
  ScopedReport installed(&report);
  HeadlessBridge bridge(Quiet(nullptr));
  (void)bridge.LoadPage("InstallerPage.xml");
  bridge.ProcessPageRequests(true);
  (void)bridge.LoadPage("Installing.xml");  // refused, yet asked for
  EXPECT_EQ(report.pages, (std::vector<std::string>{"InstallerPage.xml", "Installing.xml"}));
}

}  // namespace
