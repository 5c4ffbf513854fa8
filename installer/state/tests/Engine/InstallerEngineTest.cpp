/*
 * Checks the engine's stop request, reset, agent link and logging preference without running jobs.
 * Recording doubles stand in for the hooks, the file list, the link and the user interface, and
 * the tests compare what they logged. Calls to the interface are posted to the main thread, so
 * they are counted only after the fixture has run the posts. Reset also works on the process-wide
 * log, progress stack and installer state, which the reset test dirties first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/Progress.h"
#include "Corvanta/Test/TempDir.h"
#include "Jobs/TestJobs.h"

namespace InstallerJobTests {
namespace {

using namespace Corvanta::Installer;

// Keeps the calls in order, since Reset is expected to clear the conditions before the conflicts.
struct RecordingHooks : EngineHooks {
  void ClearOneTimeConditions() override { calls.push_back("conditions"); }
  void ResetConflictManager() override { calls.push_back("conflicts"); }
  std::vector<std::string> calls;
};

struct RecordingFileList : EngineFileList {
  explicit RecordingFileList(int& clears) : clears(clears) {}
  void Clear() override { ++clears; }
  int& clears;
};

// Logs each message as one line in a vector that the test owns, so the lines stay readable after
// the engine has destroyed the link. While disconnected, the sends return false and log nothing;
// Ask logs even then.
struct RecordingLink : AgentLink {
  explicit RecordingLink(std::vector<std::string>& sent) : sent(sent) {}
  bool Ask(bool flag) override {
    sent.push_back(std::string("ask ") + (flag ? "1" : "0"));
    return connected;
  }
  bool SendText(const char* text, uint32_t code, bool flag, const InstallerStatus::Action& action) override {
    if (!connected) return false;
    sent.push_back("text " + std::to_string(code) + " " + (flag ? "1 " : "0 ") + std::to_string(int(action.kind)) +
                   " " + text);
    return true;
  }
  bool SendProgress(uint32_t value, uint32_t second) override {
    if (!connected) return false;
    sent.push_back("progress " + std::to_string(value) + "/" + std::to_string(second));
    return true;
  }
  void Close() override { sent.push_back("close"); }
  void MarkDisconnected() override {
    connected = false;
    sent.push_back("disconnected");
  }
  std::vector<std::string>& sent;
  bool connected = true;
};

class InstallerEngineTest : public testing::Test {
 protected:
  InstallerEngineTest() : engine(controller) {
    SetEngineHooks(&hooks);
    SetBridge(&bridge);
  }
  // Both are process-wide pointers to members of this fixture, so they are unset before those
  // members are destroyed.
  ~InstallerEngineTest() override {
    SetBridge(nullptr);
    SetEngineHooks(nullptr);
  }

  // Calls that reached the user interface, once the main thread has run what was posted to it.
  size_t StopControlCalls() {
    // Without this the call would still be waiting in the bridge and the count would be 0.
    bridge.RunPosted();
    return bridge.Calls("ProgressSheetDisableStop").size();
  }

  InstallerJobController controller{&FourCpus};
  RecordingHooks hooks;
  Corvanta::Test::RecordingBridge bridge;
  InstallerEngine engine;
};

// Past the point of no return the temporary objects are taking their final names: a stop, or a
// lost agent link, must not interrupt that.
TEST_F(InstallerEngineTest, StopIsIgnoredPastThePointOfNoReturn) {
  engine.SetPastPointOfNoReturn(true);
  engine.Stop();
  engine.OnAgentLinkLost();
  EXPECT_FALSE(engine.IsStopRequested());
  EXPECT_EQ(StopControlCalls(), 0u);
  // With the flag off the same call takes effect, and the count of 1 shows that the earlier stop
  // left no post behind.
  engine.SetPastPointOfNoReturn(false);
  engine.Stop();
  EXPECT_TRUE(engine.IsStopRequested());
  EXPECT_EQ(StopControlCalls(), 1u);
}

TEST_F(InstallerEngineTest, ResetPreparesAFreshAttempt) {
  int clears = 0;
  engine.SetFileList(std::make_unique<RecordingFileList>(clears));
  engine.Stop();
  engine.SetErrorSheetOpen(true);
  engine.SetSucceeded(true);
  engine.SetEULAAgreed(true);
  engine.SetInstallStarted(true);
  GetInstallLog().AppendLogLine("an earlier attempt");
  GetProgressStack().PushRange(0.25f, 0.5f);
  GetInstallerState().AddConsumedDiskSpace(4096);
  // Anything the set-up above recorded is dropped, so the list holds Reset's own calls.
  hooks.calls.clear();

  engine.Reset();
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"conditions", "conflicts"}));
  EXPECT_EQ(GetInstallerState().GetConsumedDiskSpace(), 0u);
  EXPECT_EQ(clears, 1);
  EXPECT_TRUE(GetInstallLog().IsInstallLogEmpty());
  EXPECT_EQ(GetProgressStack().GetTopFrame().base, 0.0f);
  EXPECT_EQ(GetProgressStack().GetTopFrame().scale, 1.0f);
  EXPECT_FALSE(engine.IsStopRequested());
  EXPECT_FALSE(engine.IsErrorSheetOpen());
  EXPECT_FALSE(engine.HasSucceeded());
  EXPECT_FALSE(engine.IsInstallStarted());
  EXPECT_TRUE(engine.IsEULAAgreed()) << "not part of a reset";

  // Reset kept the file list, so releasing it clears it once more: the count goes from 1 to 2, and
  // the disk space is zeroed again.
  GetInstallerState().AddConsumedDiskSpace(4096);
  engine.ReleaseFileList();
  EXPECT_EQ(clears, 2);
  EXPECT_EQ(GetInstallerState().GetConsumedDiskSpace(), 0u);
}

TEST_F(InstallerEngineTest, AgentLinkForwardsWhileActiveAndALostLinkStops) {
  std::vector<std::string> sent;
  {
    InstallerEngine withLink(controller);
    withLink.ReportProgressToAgent(37, 1000000);  // no link: nothing
    EXPECT_FALSE(withLink.AskAgent(false));
    withLink.AttachAgentLink(std::make_unique<RecordingLink>(sent), false);
    withLink.ReportMessageToAgent("inactive");
    EXPECT_FALSE(withLink.SendTextToAgent("inactive", 1, false));
    withLink.AttachAgentLink(std::make_unique<RecordingLink>(sent), true);
    withLink.ReportProgressToAgent(37, 1000000);
    withLink.ReportMessageToAgent("Copying files");
    EXPECT_TRUE(withLink.SendTextToAgent("Failed||a\n", 3, true));
    EXPECT_TRUE(withLink.AskAgent(false));
    withLink.OnAgentLinkLost();
    EXPECT_TRUE(withLink.IsStopRequested());
    withLink.ReportMessageToAgent("after the loss");
    EXPECT_FALSE(withLink.SendTextToAgent("after the loss", 1, false));
  }
  // 37 percent of 1000000 is sent as 370000. The plain message goes out with code 0 and flag 0,
  // and 100 is the action kind passed when the caller names none.
  EXPECT_EQ(sent, (std::vector<std::string>{"progress 370000/1000000", "text 0 0 100 Copying files",
                                            "text 3 1 100 Failed||a\n", "ask 0", "disconnected", "close"}));
}

// The preference is read once; a stored -1, the not-yet-read mark, is read again on every call.
TEST_F(InstallerEngineTest, LoggingPreferenceIsReadOnce) {
  Corvanta::Test::TempDir home;
  ::setenv("CORVANTA_HOME", home.Path().c_str(), 1);
  EXPECT_EQ(engine.IsLoggingEnabled(), 0) << "no stored value";
  InstallerEngine fresh(controller);
  ASSERT_TRUE(SRegSaveNumber("Corvanta Downloader", "Logging", kRegistryRootCurrentUser, -1));
  // The stored -1 is returned as it is but not kept, so the next call sees the 1. That 1 is kept:
  // the later 0 changes nothing, just as the first engine stays at the 0 it gave before anything
  // was stored.
  EXPECT_EQ(fresh.IsLoggingEnabled(), -1);
  ASSERT_TRUE(SRegSaveNumber("Corvanta Downloader", "Logging", kRegistryRootCurrentUser, 1));
  EXPECT_EQ(fresh.IsLoggingEnabled(), 1);
  ASSERT_TRUE(SRegSaveNumber("Corvanta Downloader", "Logging", kRegistryRootCurrentUser, 0));
  EXPECT_EQ(fresh.IsLoggingEnabled(), 1);
  EXPECT_EQ(engine.IsLoggingEnabled(), 0);
  ASSERT_TRUE(SRegRemoveValue("Corvanta Downloader", "Logging", kRegistryRootCurrentUser));
  ::unsetenv("CORVANTA_HOME");
}

}  // namespace
}  // namespace InstallerJobTests
