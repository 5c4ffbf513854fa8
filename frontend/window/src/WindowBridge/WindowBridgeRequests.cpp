// The window bridge's blocking requests: the error sheet and the disc request, from any thread.
// The window's sheet is shown on the main thread, where it runs the loop's modal mode until it
// closes. A worker posts its request without waiting and then waits on the request's own
// completion, which the sheet's close signals; from the main thread the sheet's modal loop runs
// inside the call.
#include <condition_variable>
#include <mutex>

#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Frontend/Window/DiscDialog.h"
#include "Corvanta/Frontend/Window/ErrorSheet.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Frontend::Window {
namespace {

// One request's completion: set once when its sheet has closed, waited on by the worker that asked.
template <class Answer>
class Completion {
 public:
  void Close(Answer answer) {
    std::lock_guard<std::mutex> hold(mutex_);
    answer_ = std::move(answer);
    done_ = true;
    closed_.notify_all();
  }
  Answer Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    closed_.wait(hold, [this] { return done_; });
    return answer_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable closed_;
  bool done_ = false;
  Answer answer_{};
};

// The answer of show(onMainThread), run on the main thread. Once the window's session has ended,
// posts run where they are posted: show then gets false and answers without the window.
template <class Answer, class Show>
Answer OnTheMainThread(RunLoop& loop, Show show) {
  if (loop.IsMainThread()) return show(true);
  auto completion = std::make_shared<Completion<Answer>>();
  loop.Post([&loop, completion, show] { completion->Close(show(loop.IsMainThread())); }, false);
  return completion->Wait();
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
  // The caller waits until the sheet has closed: its vector and texts live as long as needed.
  // Without the window's sheet the presenter answers where it is asked.
  const int32_t answer = !errorSheet_ ? Messages().ShowErrorSheet(results, heading, button1, button2)
                                      : OnTheMainThread<int32_t>(loop_, [&](bool onMainThread) {
                                          if (onMainThread)
                                            return errorSheet_->Show({&results, heading, button1, button2});
                                          return Messages().ShowErrorSheet(results, heading, button1, button2);
                                        });
  errorResult_.store(answer, std::memory_order_release);
  return answer;
}

void WindowBridge::CancelErrorDialog() {
  if (!errorSheet_) {
    Messages().CancelErrorDialog();
    return;
  }
  loop_.Post(
      [this] {
        if (loop_.IsMainThread() && errorSheet_->IsUp()) errorSheet_->Cancel();
      },
      true);
}

std::string WindowBridge::RequestCD(const char* volumeName, const char* checkFile, const char* displayName) {
  if (!discDialog_) return Installer::Bridge::RequestCD(volumeName, checkFile, displayName);  // one look
  return OnTheMainThread<std::string>(loop_, [&](bool onMainThread) {
    if (onMainThread) return discDialog_->Show({volumeName, checkFile, displayName});
    return Installer::Bridge::RequestCD(volumeName, checkFile, displayName);
  });
}

}  // namespace Corvanta::Frontend::Window
