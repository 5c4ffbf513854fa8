// The window bridge's blocking requests: the error sheet and the disc request, from any thread.
// The sheet is shown on the main thread, whose loop runs its modal mode until the sheet closes; a
// worker posts the request without waiting and then waits on the request's own completion, which
// the sheet's close signals. A request from the main thread runs its modal loop inside the call.
#include <condition_variable>
#include <mutex>

#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Frontend::Window {
namespace {

// One request's completion: set once by the sheet's close, waited on by the worker that asked.
class Completion {
 public:
  void Close(int32_t result, std::string response) {
    std::lock_guard<std::mutex> hold(mutex_);
    result_ = result;
    response_ = std::move(response);
    done_ = true;
    closed_.notify_all();
  }
  bool IsDone() {
    std::lock_guard<std::mutex> hold(mutex_);
    return done_;
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    closed_.wait(hold, [this] { return done_; });
  }
  int32_t Result() {
    std::lock_guard<std::mutex> hold(mutex_);
    return result_;
  }
  std::string Response() {
    std::lock_guard<std::mutex> hold(mutex_);
    return response_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable closed_;
  bool done_ = false;
  int32_t result_ = 0;
  std::string response_;
};

// Runs show on the main thread and returns once the completion is done. show begins the sheet,
// or, when it finds itself off the main thread (the window's session has ended and posts run
// where they are posted), answers without a window; either way the completion is closed.
void RunRequest(RunLoop& loop, WindowSheets& sheets, const std::shared_ptr<Completion>& completion,
                std::function<void()> show) {
  auto request = [&loop, &sheets, completion, show = std::move(show)] {
    show();
    if (!loop.IsMainThread()) return;
    loop.RunModal([&] { return completion->IsDone(); },
                  [&sheets](const Platform::Window::Event& event) { sheets.HandleEvent(event); });
  };
  if (loop.IsMainThread()) {
    request();
    return;
  }
  loop.Post(std::move(request), false);
  completion->Wait();
}

}  // namespace

Installer::SheetPresenter& WindowBridge::Messages() const {
  return options_.messages ? *options_.messages : Installer::GetSheetPresenter();
}

int32_t WindowBridge::ShowErrorSheet(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                                     const char* button1, const char* button2) {
  // A new request has no answer yet: an earlier sheet's must never pass for this one's.
  errorResult_.store(0, std::memory_order_release);
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  if (engine.IsAgentLinkActive()) {
    SendErrorSheetToAgent(results, heading, button2);  // the agent answers in place of the user
    return errorResult_.load(std::memory_order_acquire);
  }
  if (engine.IsQuiet()) return errorResult_.load(std::memory_order_acquire);
  int32_t answer = 0;
  if (!options_.sheets) {
    answer = Messages().ShowErrorSheet(results, heading, button1, button2);
  } else {
    auto completion = std::make_shared<Completion>();
    RunRequest(loop_, *options_.sheets, completion, [&, completion] {
      if (!loop_.IsMainThread()) {
        completion->Close(Messages().ShowErrorSheet(results, heading, button1, button2), {});
        return;
      }
      options_.sheets->BeginErrorSheet(results, heading, button1, button2,
                                       [completion](int32_t result) { completion->Close(result, {}); });
    });
    answer = completion->Result();
  }
  errorResult_.store(answer, std::memory_order_release);
  return answer;
}

void WindowBridge::CancelErrorDialog() {
  if (!options_.sheets) {
    Messages().CancelErrorDialog();
    return;
  }
  loop_.Post(
      [this] {
        if (loop_.IsMainThread()) options_.sheets->CancelErrorSheet();
      },
      true);
}

std::string WindowBridge::RequestCD(const char* volumeName, const char* checkFile, const char* displayName) {
  if (!options_.sheets) return Installer::Bridge::RequestCD(volumeName, checkFile, displayName);
  auto completion = std::make_shared<Completion>();
  RunRequest(loop_, *options_.sheets, completion, [&, completion] {
    if (!loop_.IsMainThread()) {
      completion->Close(0, Installer::Bridge::RequestCD(volumeName, checkFile, displayName));
      return;
    }
    options_.sheets->BeginDiscRequest(volumeName, checkFile, displayName,
                                      [completion](const std::string& path) { completion->Close(0, path); });
  });
  return completion->Response();
}

}  // namespace Corvanta::Frontend::Window
