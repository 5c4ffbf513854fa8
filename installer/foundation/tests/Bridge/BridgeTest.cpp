/*
 * Checks the bridge calls with no bridge set and with one that records them. The callbacks have no
 * context argument to report through, so they write to file-level variables, which each test sets
 * to a known value before the call.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"

namespace {

namespace I = Corvanta::Installer;
using Corvanta::Test::RecordingBridge;

std::thread::id ranOn;
void Note(void*) { ranOn = std::this_thread::get_id(); }
const char* folderSeen;
void OnFolder(const char* folder, const char*, bool) { folderSeen = folder; }
int32_t buttonSeen;
void OnLicence(int32_t button) { buttonSeen = button; }

TEST(Bridge, WithoutAUserInterfaceCallsRunAtOnceAndNothingIsAgreedOrChosen) {
  I::SetBridge(nullptr);
  ranOn = {};
  I::InstallerRunOnMainThread(Note, nullptr, false);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  // A non-null start value tells the two outcomes apart: null afterwards means OnFolder ran and
  // was given no folder.
  folderSeen = "unset";
  I::InstallerShowPathSheet("\\opt\\", "Gravok II", "Gravok II", 1, 0, OnFolder);
  EXPECT_EQ(folderSeen, nullptr);
  buttonSeen = 0;
  I::InstallerShowRtfSheet("EULA.rtf", "Agree", "Disagree", OnLicence, true);
  EXPECT_EQ(buttonSeen, 2);
  EXPECT_GE(I::LoadPage("Installing.xml").level, I::InstallerStatus::kWarning);
  EXPECT_EQ(I::InstallerUI::GetPercentTextWidget(0), nullptr);
}

TEST(Bridge, TheRecordingBridgeKeepsPostsForTheTestAndRecordsWhereCallsCameFrom) {
  RecordingBridge bridge;
  I::SetBridge(&bridge);
  bridge.SetPageHas(RecordingBridge::Role::kProgressText, true);
  ranOn = {};
  std::thread worker([] {
    I::InstallerRunOnMainThread(Note, nullptr, true);
    I::InstallerUI::SetWidgetText(I::InstallerUI::GetProgressTextWidget(0), "Levels.txt", "{Installing%s}", false);
  });
  // The order matters: the post must have arrived before RunPosted can run it, and the join comes
  // last because a worker waiting for its post could not finish before that.
  ASSERT_TRUE(bridge.WaitForPost(10000));
  EXPECT_EQ(bridge.RunPosted(), 1u);
  worker.join();
  I::SetBridge(nullptr);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  std::vector<RecordingBridge::Call> texts = bridge.Calls("SetWidgetText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].texts, (std::vector<std::string>{"progress_text", "Levels.txt", "{Installing%s}"}));
  // The worker called SetWidgetText directly, not through a post.
  EXPECT_FALSE(texts[0].onMainThread);
  EXPECT_EQ(I::InstallerUI::GetPercentTextWidget(0), nullptr);  // the default again
}

}  // namespace
