// The headless bridge's construction and its main-thread loop.
#include "Corvanta/Frontend/Headless/HeadlessBridge.h"

#include <unistd.h>

#include <algorithm>

#include "Corvanta/Installer/Foundation/SheetPresenters.h"
#include "Corvanta/Time.h"
#include "HeadlessBridge/ProgressLine.h"

namespace Corvanta::Frontend {

struct HeadlessBridge::Post {
  Installer::ThreadFunction function;
  void* argument;
  bool wait;
  bool ran = false;  // guarded by the bridge's mutex_
};

HeadlessBridge::HeadlessBridge() : HeadlessBridge(Options{}) {}

HeadlessBridge::HeadlessBridge(Options options) : options_(options), mainThread_(std::this_thread::get_id()) {
  if (!options_.out) options_.out = stdout;
  bool terminal = options_.terminal.value_or(isatty(fileno(options_.out)) == 1);
  progress_ = std::make_unique<ProgressLine>(options_.out, terminal);
  // Someone can answer only where both the input and the output are a terminal.
  bool asking = terminal && isatty(STDIN_FILENO) == 1;
  if (!options_.presenter) {
    if (asking)
      ownPresenter_ = std::make_unique<TerminalPresenter>(STDIN_FILENO, options_.out);
    else
      ownPresenter_ = std::make_unique<ScriptedPresenter>();
    options_.presenter = ownPresenter_.get();
  }
  if (!options_.messages && asking) {
    ownMessages_ = std::make_unique<Installer::ConsoleSheetPresenter>(STDIN_FILENO, options_.out);
    options_.messages = ownMessages_.get();
  }
}

HeadlessBridge::~HeadlessBridge() { Stop(); }

bool HeadlessBridge::IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

void HeadlessBridge::RunOnMainThread(Installer::ThreadFunction function, void* argument, bool wait) {
  if (!function) return;
  // The main thread waiting for itself runs the call at once; so does any thread once no loop
  // runs the queue any more.
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopped_ || (wait && IsMainThread())) {
    lock.unlock();
    function(argument);
    return;
  }
  auto post = std::make_shared<Post>(Post{function, argument, wait});
  queue_.push_back(post);
  posted_.notify_all();
  if (!wait) return;
  finished_.wait(lock, [&] { return post->ran; });
}

size_t HeadlessBridge::Pump() {
  std::deque<std::shared_ptr<Post>> batch;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    batch.swap(queue_);
  }
  for (const std::shared_ptr<Post>& post : batch) {
    post->function(post->argument);
    if (post->wait) {
      std::lock_guard<std::mutex> hold(mutex_);
      post->ran = true;
      finished_.notify_all();
    }
  }
  RunTickerIfDue();
  return batch.size();
}

void HeadlessBridge::SetTicker(int64_t periodMs, std::function<void()> function) {
  if (periodMs <= 0 || !function) {
    ticker_ = nullptr;
    tickPeriodMs_ = 0;
    return;
  }
  ticker_ = std::move(function);
  tickPeriodMs_ = uint64_t(periodMs);
  nextTickMs_ = Time::GetElapsedMs();
}

void HeadlessBridge::RunTickerIfDue() {
  if (!ticker_ || ticking_ || !IsMainThread()) return;
  const uint64_t now = Time::GetElapsedMs();
  if (now < nextTickMs_) return;
  nextTickMs_ = now + tickPeriodMs_;
  ticking_ = true;
  // A copy: the tick may set another ticker.
  const std::function<void()> tick = ticker_;
  tick();
  ticking_ = false;
}

void HeadlessBridge::WaitForPost(std::unique_lock<std::mutex>& lock, uint64_t deadlineMs) {
  // The main thread wakes for its next tick too.
  if (ticker_ && IsMainThread()) deadlineMs = std::min(deadlineMs, std::max(nextTickMs_, Time::GetElapsedMs() + 1));
  posted_.wait_for(lock, std::chrono::milliseconds(int64_t(deadlineMs - Time::GetElapsedMs())),
                   [&] { return !queue_.empty() || quit_ || stopped_ || Time::GetElapsedMs() >= deadlineMs; });
}

bool HeadlessBridge::RunUntil(const std::function<bool()>& done, int64_t timeoutMs) {
  uint64_t start = Time::GetElapsedMs();
  for (;;) {
    Pump();
    if (done && done()) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (quit_) return true;
    uint64_t now = Time::GetElapsedMs();
    if (timeoutMs >= 0 && now - start >= uint64_t(timeoutMs)) return false;
    // Wake now and then even without posts: done() may watch something that posts nothing.
    uint64_t deadline = now + 50;
    if (timeoutMs >= 0) deadline = std::min(deadline, start + uint64_t(timeoutMs));
    if (queue_.empty()) WaitForPost(lock, deadline);
  }
}

void HeadlessBridge::Stop() {
  // Posts made while the last ones run still join the queue; the loop ends when it stays empty.
  while (Pump() > 0) {
  }
  std::unique_lock<std::mutex> lock(mutex_);
  stopped_ = true;
  posted_.notify_all();
  // A post that slipped in between the last pump and the flag still runs, here.
  std::deque<std::shared_ptr<Post>> rest;
  rest.swap(queue_);
  if (rest.empty()) return;
  lock.unlock();
  for (const std::shared_ptr<Post>& post : rest) post->function(post->argument);
  lock.lock();
  for (const std::shared_ptr<Post>& post : rest) post->ran = true;
  finished_.notify_all();
}

void HeadlessBridge::SetQuitSequence(std::function<void()> sequence) {
  std::lock_guard<std::mutex> hold(mutex_);
  quitSequence_ = std::move(sequence);
}

bool HeadlessBridge::QuitRequested() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return quit_;
}

void HeadlessBridge::RequestQuit() {
  std::function<void()> sequence;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (quit_) return;
    sequence.swap(quitSequence_);
  }
  if (sequence) sequence();
  std::lock_guard<std::mutex> hold(mutex_);
  quit_ = true;
  posted_.notify_all();
}

void HeadlessBridge::PrintLine(const std::string& text) { progress_->PrintLine(text); }

}  // namespace Corvanta::Frontend
