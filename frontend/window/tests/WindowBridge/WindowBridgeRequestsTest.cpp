// The window bridge's blocking requests on the fake backend with the window's own error sheet and
// disc dialog: the thread each is shown on, who waits until when, the agent and quiet branches
// and the error sheet's answer between requests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../Sheets/SheetFixtures.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/ServicesTesting.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Volumes.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Window {
namespace {

using namespace Test;

class WindowBridgeRequests : public ::testing::Test {
 protected:
  WindowBridgeRequests() : bridge(window.loop, Options()) {}
  ~WindowBridgeRequests() override {
    Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
    engine.AttachAgentLink(nullptr, false);
    engine.SetQuiet(false);
    engine.ClearStopRequest();
  }
  WindowBridge::Options Options() {
    WindowBridge::Options options;
    options.sheets = &window.layer;
    options.backend = &window.backend;
    return options;
  }
  // Runs the request on a worker while the main thread runs the loop, which ends once it returned.
  template <class Request>
  void OnAWorker(Request request) {
    std::thread worker([&] {
      request();
      returned = true;
      window.loop.Stop();
    });
    window.loop.Run();
    worker.join();
  }
  // Once a sheet is up (a modal timer on the main thread): whether the worker was still waiting
  // then, and the step.
  void OnceASheetIsUp(std::function<void()> step) {
    (void)window.loop.AddTimer(100000, RunLoop::Mode::kModal, [this, step, done = std::make_shared<bool>(false)] {
      if (*done || !window.layer.HasSheets()) return;
      *done = true;
      waitedForTheSheet = !returned;
      step();
    });
  }

  SheetWindow window;
  WindowBridge bridge;
  std::atomic<bool> returned{false};
  bool waitedForTheSheet = false;
  const std::vector<Installer::InstallerStatus> results{Installer::InstallerStatus::MakeError("disk full"),
                                                        Installer::InstallerStatus::MakeWarning(""),
                                                        Installer::InstallerStatus::MakeWarning("Data\\Levels.txt")};
};

TEST_F(WindowBridgeRequests, AnErrorSheetFromAWorkerIsTheWindowsAndTheWorkerWaitsForItsAnswer) {
  int32_t answer = 0;
  OnceASheetIsUp([&] { window.backend.Inject(KeyEvent(Key::kEscape)); });  // the second button
  OnAWorker([&] { answer = bridge.ShowErrorSheet(results, "Install failed", "OK", "Repair"); });
  EXPECT_TRUE(waitedForTheSheet);
  EXPECT_EQ(answer, 2);
  EXPECT_FALSE(window.layer.HasSheets());
}

TEST_F(WindowBridgeRequests, ACancelFromAWorkerClosesTheSheetThatIsUpOnTheMainThread) {
  std::thread canceller;
  OnceASheetIsUp([&] { canceller = std::thread([&] { bridge.CancelErrorDialog(); }); });
  // From the main thread the sheet's modal loop runs inside the call.
  EXPECT_EQ(bridge.ShowErrorSheet(results, "Install failed", "OK", nullptr), Installer::SheetPresenter::kCancelled);
  canceller.join();
  EXPECT_FALSE(window.layer.HasSheets());
}

// Mounted volumes as folders of a temporary root.
class FolderVolumes {
 public:
  FolderVolumes() : provider_(Platform::MakeFolderVolumeProvider(root_.Path())) {
    Platform::SetVolumeProvider(provider_.get());
  }
  ~FolderVolumes() { Platform::SetVolumeProvider(nullptr); }
  void Mount(const std::string& name) { ASSERT_EQ(mkdir((root_.Path() + "/" + name).c_str(), 0755), 0); }
  std::string Path(const std::string& name) const {
    std::string path = root_.Path() + "/" + name + "/";
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

 private:
  Corvanta::Test::TempDir root_;
  std::unique_ptr<Platform::VolumeProvider> provider_;
};

TEST_F(WindowBridgeRequests, ADiscRequestWaitsUntilItsDialogClosesFromEitherThread) {
  FolderVolumes volumes;
  std::string path = "untouched";
  OnceASheetIsUp([&] { volumes.Mount("GRAVOK_2"); });  // the dialog's next look finds it
  OnAWorker([&] { path = bridge.RequestCD("GRAVOK_2", "", "Gravok II Disc 2"); });
  EXPECT_TRUE(waitedForTheSheet);
  EXPECT_EQ(path, volumes.Path("GRAVOK_2"));

  OnceASheetIsUp([&] { window.backend.Inject(KeyEvent(Key::kEscape)); });  // Cancel
  EXPECT_EQ(bridge.RequestCD("GRAVOK_3", "", "Gravok II Disc 3"), "");
}

// An agent that records what reaches it.
class RecordingLink final : public Installer::AgentLink {
 public:
  explicit RecordingLink(std::vector<std::string>& sent) : sent_(sent) {}
  bool Ask(bool) override { return true; }
  bool SendText(const char* text, uint32_t code, bool flag, const Installer::InstallerStatus::Action& action) override {
    sent_.push_back(std::to_string(code) + (flag ? " repair " : " ") + std::to_string(action.kind) + " " + text);
    return true;
  }
  bool SendProgress(uint32_t, uint32_t) override { return true; }
  void Close() override {}
  void MarkDisconnected() override {}

 private:
  std::vector<std::string>& sent_;
};

TEST_F(WindowBridgeRequests, AnAgentOrTheQuietEngineGetsNoSheetAndNoEarlierAnswer) {
  Installer::InstallerEngineService service;
  Installer::Testing::ScopedService<Installer::EngineService, Installer::SetEngineService> installed(&service);
  Installer::InstallerLocalization.Set("RepairButton", "Repair");
  OnceASheetIsUp([&] { window.backend.Inject(KeyEvent(Key::kEscape)); });
  ASSERT_EQ(bridge.ShowErrorSheet(results, "Retry?", "Retry", "Cancel"), 2);  // the user's answer

  std::vector<std::string> sent;
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  engine.AttachAgentLink(std::make_unique<RecordingLink>(sent), true);
  EXPECT_EQ(bridge.ShowErrorSheet(results, "Install failed", "OK", "Repair"), 0);
  engine.Stop();
  EXPECT_EQ(bridge.ShowErrorSheet(results, "Install stopped", "OK", nullptr), 0);
  engine.AttachAgentLink(nullptr, false);
  engine.SetQuiet(true);
  EXPECT_EQ(bridge.ShowErrorSheet(results, "Quiet", "OK", nullptr), 0);  // no sheet comes up to answer it
  Installer::InstallerLocalization.Clear();

  const std::string none = std::to_string(Installer::InstallerStatus::NoAction.kind);
  EXPECT_EQ(sent, (std::vector<std::string>{"1 repair " + none + " Install failed||disk full\nData\\Levels.txt\n",
                                            "3 " + none + " Install stopped||disk full\nData\\Levels.txt\n"}));
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
