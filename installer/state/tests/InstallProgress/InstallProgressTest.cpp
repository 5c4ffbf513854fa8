/*
 * Checks what the install progress code asks of the bridge: percent, status text, the stop control
 * and the progress page. The parameterised tests run twice, once with the bar in the main window,
 * where widgets on the page are changed, and once with a progress sheet. A recording bridge logs
 * the calls; work meant for the main thread waits in it until the test calls RunPosted, which lets
 * a test look before and after. The bridge, condition setter and string tables are process-wide,
 * so the tests put them back.
 */
#include "Corvanta/Installer/State/InstallProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/State/Progress.h"

namespace Corvanta::Installer {
namespace {

using Bridge = Corvanta::Test::RecordingBridge;
using Role = Corvanta::Test::RecordingBridge::Role;

std::vector<std::string> conditions;  // the one-time conditions set, main thread only
void RecordCondition(const char* name, bool value) { conditions.push_back(std::string(name) + (value ? "=1" : "=0")); }

// The parameter is true for the main window and false for the sheet, which is the mode without the
// product data value.
class InstallProgressTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) InstallerProductData.Set("ProgressBarInMainWindow", "1");
    SetBridge(&bridge);
    SetOneTimeConditionSetter(RecordCondition);
    conditions.clear();
  }
  void TearDown() override {
    // Posts still waiting are run while their bridge is set; the bridge is a member and is gone
    // after the test.
    bridge.RunPosted();
    SetBridge(nullptr);
    SetOneTimeConditionSetter(nullptr);
    InstallerProductData.ResetToDefaults();
    InstallerLocalization.ResetToDefaults();
  }
  bool MainWindow() const { return GetParam(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Bridge::Call& call : bridge.Calls())
      if (call.name != "RunOnMainThread") names.push_back(call.name);
    return names;
  }

  Bridge bridge;
};

std::string ModeName(const testing::TestParamInfo<bool>& info) { return info.param ? "MainWindow" : "Sheet"; }
INSTANTIATE_TEST_SUITE_P(Modes, InstallProgressTest, testing::Bool(), ModeName);

TEST(InstallProgressPercent, RoundsInSinglePrecisionAndNeverShowsZero) {
  struct Case {
    float value;
    int percent;
  } cases[] = {
      {0.0f, 1},   {0.004f, 1}, {0.015f, 1},   // exactly half a percent rounds down while small
      {0.315f, 31}, {0.325f, 33},               // from 32 on the sum reaches the next integer
      {0.505f, 51}, {0.995f, 100}, {1.0f, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(InstallProgress::PercentOf(c.value), c.percent);
  }
}

// Five calls give four bar updates, because 0.0 leaves the bar alone, but five texts in the main
// window. The repeated 0.25 is written unforced, and 0.0 writes the stored 25% again. 100% is
// forced both times, even though the second call changes nothing.
TEST_P(InstallProgressTest, PercentReachesTheBarAndTheTextForcedOnlyWhenItChanges) {
  bridge.SetPageHas(Role::kPercentText, true);
  InstallProgress::SetPercent(0.25f);
  InstallProgress::SetPercent(0.25f);
  InstallProgress::SetPercent(0.0f);  // no value: the bar stays, the text shows the stored one
  InstallProgress::SetPercent(1.0f);
  InstallProgress::SetPercent(1.0f);
  if (!MainWindow()) {
    std::vector<Bridge::Call> bars = bridge.Calls("ProgressSheetUpdateBar");
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_FLOAT_EQ(bars[0].value, 0.25f);
    EXPECT_EQ(bars[0].texts, std::vector<std::string>{""});
    EXPECT_FLOAT_EQ(bars[3].value, 1.0f);
    EXPECT_TRUE(bridge.Calls("SetWidgetText").empty());
    return;
  }
  std::vector<Bridge::Call> bars = bridge.Calls("SetProgressValue");
  ASSERT_EQ(bars.size(), 4u);
  EXPECT_FLOAT_EQ(bars[0].value, 0.25f);
  EXPECT_EQ(bars[0].number, 0);
  std::vector<Bridge::Call> texts = bridge.Calls("SetWidgetText");
  struct Expected {
    const char* text;
    bool force;
  } expected[] = {{"25%", true}, {"25%", false}, {"25%", false}, {"100%", true}, {"100%", true}};
  ASSERT_EQ(texts.size(), 5u);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(texts[i].texts, (std::vector<std::string>{"percent_text", expected[i].text, ""}));
    EXPECT_EQ(texts[i].flag, expected[i].force);
  }
  EXPECT_EQ(bridge.Calls("SetBusy").size(), 5u);
  EXPECT_FALSE(bridge.Calls("SetBusy")[0].flag);
}

TEST_P(InstallProgressTest, StatusTextGoesToTheProgressTextOrTheSheetMessage) {
  InstallerLocalization.Set("Installing%s", "Installing %s ...");
  InstallProgress::PostStatus("Data\\Maps\\South.map", "{Installing%s}", false);
  // Run now, this text is lost in the main window because its widget is not on the page yet; the
  // sheet shows it. That is why the modes expect 2 and 3 texts below.
  bridge.RunPosted();  // the page has no progress text yet
  bridge.SetPageHas(Role::kProgressText, true);
  InstallProgress::PostStatus("Data\\Maps\\North.map", "{Installing%s}", false);
  InstallProgress::PostStatus("Waiting for Gravok II to quit", "", true);
  // The 1 is the South text, run above; the two later ones still wait.
  EXPECT_EQ(bridge.Calls("SetWidgetText").size() + bridge.Calls("ProgressSheetSetMessage").size(),
            MainWindow() ? 0u : 1u);  // posted, not yet run
  bridge.RunPosted();
  if (MainWindow()) {
    std::vector<Bridge::Call> texts = bridge.Calls("SetWidgetText");
    ASSERT_EQ(texts.size(), 2u);  // the first found no progress text on the page
    // The main window gets the name and the format key separately, untranslated; the sheet gets
    // them already joined into one localised line.
    EXPECT_EQ(texts[0].texts, (std::vector<std::string>{"progress_text", "Data\\Maps\\North.map", "{Installing%s}"}));
    EXPECT_FALSE(texts[0].flag);
    EXPECT_EQ(texts[1].texts, (std::vector<std::string>{"progress_text", "Waiting for Gravok II to quit", ""}));
    EXPECT_TRUE(texts[1].flag);
    EXPECT_TRUE(texts[1].onMainThread);
    return;
  }
  std::vector<Bridge::Call> messages = bridge.Calls("ProgressSheetSetMessage");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].texts, std::vector<std::string>{"Installing Data\\Maps\\South.map ..."});
  EXPECT_EQ(messages[1].texts, std::vector<std::string>{"Installing Data\\Maps\\North.map ..."});
  EXPECT_EQ(messages[2].texts, std::vector<std::string>{"Waiting for Gravok II to quit"});
}

// The texts shown, by either route, in order.
std::vector<std::string> Shown(const Bridge& bridge, bool mainWindow) {
  std::vector<std::string> shown;
  for (const Bridge::Call& call : bridge.Calls(mainWindow ? "SetWidgetText" : "ProgressSheetSetMessage"))
    shown.push_back(mainWindow ? call.texts[1] : call.texts[0]);
  return shown;
}

TEST_P(InstallProgressTest, FileAfterFileTheMainThreadIsWokenOnceAndShowsTheNewestInOrderWithForcedTexts) {
  bridge.SetPageHas(Role::kProgressText, true);
  // The first post wakes the main thread and the other 999 replace the text that waits, so one
  // body runs and shows file 999.
  for (int i = 0; i < 1000; ++i) InstallProgress::PostStatus(("file " + std::to_string(i)).c_str(), "", false);
  EXPECT_EQ(bridge.RunPosted(), 1u);
  EXPECT_EQ(Shown(bridge, MainWindow()), std::vector<std::string>{"file 999"});

  // A forced text shows the one still waiting just before it; a text after it waits anew.
  bridge.ClearCalls();
  // Here b replaces a under the post made for a. The forced text makes the second post and takes b
  // along, and c makes the third.
  InstallProgress::PostStatus("a", "", false);
  InstallProgress::PostStatus("b", "", false);
  InstallProgress::PostStatus("Waiting for Gravok II to quit", "", true);
  InstallProgress::PostStatus("c", "", false);
  EXPECT_EQ(bridge.RunPosted(), 3u);  // the first text's body finds it taken along
  EXPECT_EQ(Shown(bridge, MainWindow()), (std::vector<std::string>{"b", "Waiting for Gravok II to quit", "c"}));

  // From several threads at once, the last text of all is the one that stays.
  bridge.ClearCalls();
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < 500; ++i) InstallProgress::PostStatus(("w" + std::to_string(t)).c_str(), "", false);
    });
  for (std::thread& writer : writers) writer.join();
  // Posted after the joins, so it is the newest of 2001 texts; nearly all the others were replaced
  // while they waited.
  InstallProgress::PostStatus("last", "", false);
  bridge.RunPosted();
  const std::vector<std::string> shown = Shown(bridge, MainWindow());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "last");
  EXPECT_LT(shown.size(), 100u);
}

TEST_P(InstallProgressTest, DisableStopHidesTheCancelWidgetOrDisablesTheSheetsButton) {
  // On a page without the widget the call hides nothing, so the main window case must call again
  // once the page has it.
  InstallProgress::DisableStop();
  bridge.RunPosted();
  if (MainWindow()) {
    EXPECT_TRUE(bridge.Calls("HideWidget").empty());  // the page has no cancel_install widget
    bridge.SetPageHas(Role::kCancelInstall, true);
    InstallProgress::DisableStop();
    bridge.RunPosted();
    std::vector<Bridge::Call> hidden = bridge.Calls("HideWidget");
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].texts, std::vector<std::string>{"cancel_install"});
  } else {
    EXPECT_EQ(Names(), std::vector<std::string>{"ProgressSheetDisableStop"});
  }
}

TEST_P(InstallProgressTest, ProgressPageShowsAndTheCallerWaitsForIt) {
  // The call blocks until the main thread has run its body. It gets a thread of its own, leaving
  // the test's thread free to run that body as the main thread.
  std::thread install([] { ShowInstallProgressPage("Installing Gravok II"); });
  // Waits until the body is posted; RunPosted before that would find nothing and leave the install
  // thread waiting.
  ASSERT_TRUE(bridge.WaitForPost(10000));
  bridge.RunPosted();
  install.join();  // returns only once the body has run
  if (MainWindow()) {
    std::vector<Bridge::Call> loads = bridge.Calls("LoadPage");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].texts, std::vector<std::string>{"Installing.xml"});
    EXPECT_TRUE(loads[0].onMainThread);
    EXPECT_TRUE(bridge.Calls("ShowErrorSheet").empty());
    EXPECT_EQ(conditions, std::vector<std::string>{"InstallProgress=1"});
  } else {
    std::vector<Bridge::Call> shown = bridge.Calls("ProgressSheetShow");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].texts, std::vector<std::string>{"Installing Gravok II"});
    EXPECT_TRUE(conditions.empty());
  }
}

// A bridge without the page: loading it fails, the message sheet records what it was asked.
class PagelessBridge final : public Installer::Bridge {
 public:
  // A warning is enough: a status below error still brings up the error sheet.
  InstallerStatus LoadPage(const char*) override { return InstallerStatus::MakeWarning("Installing.xml is missing"); }
  int32_t ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading, const char* button1,
                         const char* button2) override {
    // A null second button is written as a marker, since a std::string must not be built from
    // null; the test can then tell that the sheet has one button.
    sheets.push_back({results.size() == 1 ? results[0].message : "", heading, button1, button2 ? button2 : "<none>"});
    return 1;
  }
  std::vector<std::vector<std::string>> sheets;
};

TEST(InstallProgressPage, PageThatCannotLoadIsReportedAndTheConditionStillSet) {
  InstallerProductData.Set("ProgressBarInMainWindow", "1");
  InstallerLocalization.Set("UnableToLoadData", "Unable to load data");
  InstallerLocalization.Set("OK", "OK");
  PagelessBridge bridge;
  SetBridge(&bridge);
  SetOneTimeConditionSetter(RecordCondition);
  conditions.clear();
  ShowInstallProgressPage("");
  // Everything process-wide is put back before the first ASSERT, which leaves the test when it
  // fails; there is no fixture to do it, and the bridge is a local.
  SetBridge(nullptr);
  SetOneTimeConditionSetter(nullptr);
  InstallerProductData.ResetToDefaults();
  InstallerLocalization.ResetToDefaults();
  ASSERT_EQ(bridge.sheets.size(), 1u);
  EXPECT_EQ(bridge.sheets[0],
            (std::vector<std::string>{"Installing.xml is missing", "Unable to load data", "OK", "<none>"}));
  EXPECT_EQ(conditions, std::vector<std::string>{"InstallProgress=1"});
}

// Progress of the install and write threads reaches the display only on the main thread, later.
TEST(InstallProgressPost, StackReportsArePostedWithoutWaitingAndRunInOrder) {
  Corvanta::Test::RecordingBridge bridge;
  SetBridge(&bridge);
  ProgressStack stack;  // reports through PostProgressUpdate
  std::thread write([&] {
    stack.PushRange(0.02f, 0.96f);
    // The push above posts its start, 0.02, a thousandth ahead as 0.021. The step starts at the
    // same 0.02, so its own push reports nothing; its end is 1.0 * 0.48 + 0.02 = 0.5, posted as
    // 0.501. That makes two bars.
    stack.CompleteStep(0.5f);
  });
  write.join();
  EXPECT_TRUE(bridge.Calls("ProgressSheetUpdateBar").empty());
  bridge.RunPosted();
  SetBridge(nullptr);
  std::vector<Corvanta::Test::RecordingBridge::Call> bars = bridge.Calls("ProgressSheetUpdateBar");
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_FLOAT_EQ(bars[0].value, 0.021f);
  EXPECT_FLOAT_EQ(bars[1].value, 0.501f);
  EXPECT_TRUE(bars[1].onMainThread);
}

}  // namespace
}  // namespace Corvanta::Installer
