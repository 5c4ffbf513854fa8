// The window bridge's blocking requests on the fake backend, with a stand-in for the window's
// sheets that a click closes: the thread each runs on, who waits until when, the agent and quiet
// branches and the error sheet's answer between requests.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/ServicesTesting.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Window/FakeBackend.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::Event;
using Platform::Window::FakeBackend;

// What happened, in order, from every thread.
class Journal {
 public:
  void Add(std::string entry) {
    std::lock_guard<std::mutex> hold(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// A sheet the next click closes: the error sheet with the button at the click's x, the disc
// request with the mount path (x 1) or cancelled (x 0). Beginning a sheet queues that click.
class StandInSheets final : public WindowSheets {
 public:
  StandInSheets(FakeBackend& backend, Journal& journal) : backend_(backend), journal_(journal) {}

  void BeginErrorSheet(const std::vector<Installer::InstallerStatus>& results, const char* heading, const char*,
                       const char*, std::function<void(int32_t)> closed) override {
    journal_.Add(std::string("error sheet ") + heading + " (" + std::to_string(results.size()) + ")" +
                 (mainThread_ == std::this_thread::get_id() ? " on the main thread" : " elsewhere"));
    error_ = std::move(closed);
    Click();
  }
  void CancelErrorSheet() override {
    if (error_) std::exchange(error_, {})(2);
  }
  void BeginDiscRequest(const char* volumeName, const char*, const char*,
                        std::function<void(const std::string&)> closed) override {
    journal_.Add(std::string("disc request ") + volumeName +
                 (mainThread_ == std::this_thread::get_id() ? " on the main thread" : " elsewhere"));
    disc_ = std::move(closed);
    Click();
  }
  void HandleEvent(const Event& event) override {
    if (event.kind != Event::kMouseDown) return;
    journal_.Add("click " + std::to_string(event.point.x));
    if (error_) std::exchange(error_, {})(event.point.x);
    if (disc_) std::exchange(disc_, {})(event.point.x ? "\\media\\GRAVOK_2\\" : "");
  }

  int32_t clickX = 1;  // where the next sheet's click lands; -1: no click, the sheet stays up

 private:
  void Click() {
    if (clickX < 0) return;
    Event click;
    click.kind = Event::kMouseDown;
    click.point = {clickX, 0};
    backend_.Inject(click);
  }

  FakeBackend& backend_;
  Journal& journal_;
  std::thread::id mainThread_ = std::this_thread::get_id();
  std::function<void(int32_t)> error_;
  std::function<void(const std::string&)> disc_;
};

class WindowBridgeRequests : public ::testing::Test {
 protected:
  WindowBridgeRequests() : sheets(backend, journal), bridge(loop, Options()) {}
  void TearDown() override {
    Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
    engine.AttachAgentLink(nullptr, false);
    engine.SetQuiet(false);
    engine.ClearStopRequest();
  }
  WindowBridge::Options Options() {
    WindowBridge::Options options;
    options.sheets = &sheets;
    options.backend = &backend;
    return options;
  }
  // Runs the request on a worker while the main thread runs the loop; the loop ends when it returns.
  template <class Request>
  void OnAWorker(Request request) {
    std::thread worker([&] {
      request();
      journal.Add("returned");
      loop.Stop();
    });
    loop.Run();
    worker.join();
  }

  FakeBackend backend;
  RunLoop loop{backend};
  Journal journal;
  StandInSheets sheets;
  WindowBridge bridge;
  const std::vector<Installer::InstallerStatus> results{Installer::InstallerStatus::MakeError("disk full"),
                                                        Installer::InstallerStatus::MakeWarning(""),
                                                        Installer::InstallerStatus::MakeWarning("Data\\Levels.txt")};
};

TEST_F(WindowBridgeRequests, AnErrorSheetFromAWorkerIsShownOnTheMainThreadAndTheWorkerWaitsForItsClick) {
  int32_t answer = 0;
  sheets.clickX = 2;
  OnAWorker([&] { answer = bridge.ShowErrorSheet(results, "Install failed", "OK", "Repair"); });
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(journal.Entries(),
            (std::vector<std::string>{"error sheet Install failed (3) on the main thread", "click 2", "returned"}));

  // From the main thread the sheet's modal loop runs inside the call.
  sheets.clickX = 1;
  EXPECT_EQ(bridge.ShowErrorSheet(results, "Retry?", "Retry", nullptr), 1);
  EXPECT_EQ(journal.Entries().back(), "click 1");
}

TEST_F(WindowBridgeRequests, ACancelFromAWorkerClosesTheSheetThatIsUpWithTheSecondAnswer) {
  sheets.clickX = -1;  // nobody clicks: only the cancel closes it
  int32_t answer = 0;
  std::thread canceller;
  loop.AddTimer(1000, RunLoop::Mode::kModal, [&] {
    if (!canceller.joinable()) canceller = std::thread([&] { bridge.CancelErrorDialog(); });
  });
  OnAWorker([&] { answer = bridge.ShowErrorSheet(results, "Install failed", "OK", nullptr); });
  canceller.join();
  EXPECT_EQ(answer, 2);
}

TEST_F(WindowBridgeRequests, ADiscRequestWaitsUntilItsDialogClosesFromEitherThread) {
  std::string path = "untouched";
  OnAWorker([&] { path = bridge.RequestCD("GRAVOK_2", "Data2.vrk", "Gravok II Disc 2"); });
  EXPECT_EQ(path, "\\media\\GRAVOK_2\\");
  EXPECT_EQ(journal.Entries(),
            (std::vector<std::string>{"disc request GRAVOK_2 on the main thread", "click 1", "returned"}));

  sheets.clickX = 0;  // Cancel
  EXPECT_EQ(bridge.RequestCD("GRAVOK_2", "", "Gravok II Disc 2"), "");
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
  sheets.clickX = 2;
  ASSERT_EQ(bridge.ShowErrorSheet(results, "Retry?", "Retry", "Cancel"), 2);  // the user's answer

  std::vector<std::string> sent;
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  engine.AttachAgentLink(std::make_unique<RecordingLink>(sent), true);
  EXPECT_EQ(bridge.ShowErrorSheet(results, "Install failed", "OK", "Repair"), 0);
  engine.Stop();
  EXPECT_EQ(bridge.ShowErrorSheet(results, "Install stopped", "OK", nullptr), 0);
  engine.AttachAgentLink(nullptr, false);
  engine.SetQuiet(true);
  EXPECT_EQ(bridge.ShowErrorSheet(results, "Quiet", "OK", nullptr), 0);
  Installer::InstallerLocalization.Clear();

  const std::string none = std::to_string(Installer::InstallerStatus::NoAction.kind);
  EXPECT_EQ(sent, (std::vector<std::string>{"1 repair " + none + " Install failed||disk full\nData\\Levels.txt\n",
                                            "3 " + none + " Install stopped||disk full\nData\\Levels.txt\n"}));
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"error sheet Retry? (3) on the main thread", "click 2"}));
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
