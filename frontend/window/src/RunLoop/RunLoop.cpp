/*
 * Runs timers, posted calls and window events on one thread. Step makes one round: it sleeps in
 * the backend until an event or the nearest timer, fires the due timers, runs the posted calls and
 * then hands the event on. Run and RunModal repeat Step with different timer modes. Post and Stop
 * change shared state under mutex_ and wake the backend; the timer list is used without the lock,
 * so timers belong to the loop's thread.
 */
#include "Corvanta/Frontend/Window/RunLoop.h"

#include <algorithm>

namespace Corvanta::Frontend::Window {

using Platform::Window::Event;

RunLoop::RunLoop(Platform::Window::Backend& backend) : backend_(backend), mainThread_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() { Close(); }

void RunLoop::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the queue is drained, so a later Post runs its call on the caller's own thread
    // and doesn't wait for a loop that has ended.
    closed_ = true;
  }
  RunPosted();
}

void RunLoop::Post(Call call, bool wait) {
  // The main thread empties the queue, so waiting here for its own call would never end.
  if (wait && IsMainThread()) {
    call();
    return;
  }
  auto posted = std::make_shared<Posted>();
  posted->call = std::move(call);
  posted->waited = wait;
  std::unique_lock<std::mutex> lock(mutex_);
  if (closed_) {
    lock.unlock();
    posted->call();
    return;
  }
  posted_.push_back(posted);
  lock.unlock();
  backend_.Wake();
  if (!wait) return;
  lock.lock();
  ran_.wait(lock, [&] { return posted->done; });
}

int32_t RunLoop::AddTimer(uint32_t intervalUs, Mode mode, Call fire, uint32_t leewayUs) {
  const int32_t id = nextTimerId_++;
  timers_.push_back({id, std::max<uint32_t>(intervalUs, 1), mode, NowUs() + intervalUs, std::move(fire), leewayUs});
  return id;
}

void RunLoop::RemoveTimer(int32_t id) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; }),
                timers_.end());
}

void RunLoop::Run() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopRequested_) {
        stopRequested_ = false;
        return;
      }
    }
    Step(Mode::kDefault, handler_);
  }
}

void RunLoop::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
  }
  backend_.Wake();
}

void RunLoop::RunModal(const std::function<bool()>& done, const EventHandler& events) {
  while (!done()) Step(Mode::kModal, events);
}

void RunLoop::Step(Mode mode, const EventHandler& events) {
  uint64_t now = NowUs();
  // A timer's leeway lets the sleep run past its due time. The wait is rounded up to whole
  // milliseconds, 1500 us to 2 ms, so the loop doesn't wake too early and spin.
  uint64_t dueUs = UINT64_MAX;
  for (const Timer& timer : timers_)
    if (timer.mode == mode) dueUs = std::min(dueUs, timer.dueUs + timer.leewayUs);
  // Without a timer of the mode the loop sleeps until something comes (a second at a time).
  const uint64_t waitMs = dueUs == UINT64_MAX ? 1000 : dueUs > now ? (dueUs - now + 999) / 1000 : 0;
  Event event;
  ++waits_;
  const bool got = backend_.WaitEvent(waitMs, &event);

  now = NowUs();
  // Timers may add or remove timers: fire by id from a snapshot of the due ones.
  std::vector<int32_t> due;
  for (const Timer& timer : timers_)
    if (timer.mode == mode && timer.dueUs <= now) due.push_back(timer.id);
  for (int32_t id : due) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
    if (it == timers_.end()) continue;
    it->dueUs += it->intervalUs;
    // Due at 1000 with interval 100 and run at 1250, the timer goes to 1350; missed ticks are not
    // made up.
    if (it->dueUs <= now) it->dueUs = now + it->intervalUs;  // late: the next tick is a whole interval on
    Call fire = it->fire;  // the timer may remove itself
    fire();
  }
  RunPosted();
  if (got && event.kind != Event::kWake && events) events(event);
}

void RunLoop::RunPosted() {
  for (;;) {
    std::shared_ptr<Posted> next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (posted_.empty()) return;
      next = posted_.front();
      posted_.pop_front();
    }
    // Called without the lock, so the call may itself Post.
    next->call();
    if (next->waited) {
      std::lock_guard<std::mutex> lock(mutex_);
      next->done = true;
      ran_.notify_all();
    }
  }
}

}  // namespace Corvanta::Frontend::Window
