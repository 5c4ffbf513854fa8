// The window's run loop, on the main thread: it waits on the backend until the next timer's
// deadline or an event, never spinning; fires the due timers once each (a late tick is not made
// up for by a burst); runs the calls posted from any thread, in the order posted; and hands
// events to its handler. A modal run (a sheet) nests inside: it fires only the timers of the
// modal mode and hands events to its own handler, while posted calls still run.
//
// The loop's clock is the backend's (SDL's ticks, or the fake backend's counter). The loop and
// its timers belong to the thread that made it; Post and Stop may come from any thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Frontend::Window {

class RunLoop {
 public:
  enum class Mode { kDefault, kModal };
  using Call = std::function<void()>;
  using EventHandler = std::function<void(const Platform::Window::Event&)>;

  // The backend is borrowed; the calling thread becomes the loop's main thread.
  explicit RunLoop(Platform::Window::Backend& backend);
  // Close.
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Any thread. Without wait the call runs later, in order. With wait from the main thread it runs
  // at once, inside Post; from another thread Post returns once the main thread has run it.
  // After Close every call runs at once on the thread that posts it, as without a loop.
  void Post(Call call, bool wait);
  // Main thread, once no loop will run again (the window's session has ended): runs what is
  // posted, so that no waiting poster stays blocked.
  void Close();
  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // A repeating timer of the mode, every intervalUs microseconds from now; its id. A timer with
  // leeway may fire up to leewayUs late, so that it shares another's wake-up instead of waking
  // the loop itself (a poll beside the page's 60 Hz timer).
  int32_t AddTimer(uint32_t intervalUs, Mode mode, Call fire, uint32_t leewayUs = 0);
  void RemoveTimer(int32_t id);
  // Events of the default mode's runs.
  void SetEventHandler(EventHandler handler) { handler_ = std::move(handler); }

  // Runs until Stop (any thread); a Stop before Run makes it return at once.
  void Run();
  void Stop();
  // Runs the modal mode until done() is true after a step (a fired timer, an event, a posted call).
  void RunModal(const std::function<bool()>& done, const EventHandler& events);

  // How many times the loop waited on the backend (the wake-ups of an idle page).
  uint64_t Waits() const { return waits_; }

 private:
  struct Timer {
    int32_t id;
    uint32_t intervalUs;
    Mode mode;
    uint64_t dueUs;
    Call fire;
    uint32_t leewayUs;
  };
  struct Posted {
    Call call;
    bool waited = false;
    bool done = false;
  };

  // One wait and what follows it: due timers of the mode, posted calls, at most one event.
  void Step(Mode mode, const EventHandler& events);
  void RunPosted();
  uint64_t NowUs() { return backend_.NowMs() * 1000u; }

  Platform::Window::Backend& backend_;
  std::thread::id mainThread_;
  std::vector<Timer> timers_;
  int32_t nextTimerId_ = 1;
  EventHandler handler_;
  uint64_t waits_ = 0;

  std::mutex mutex_;  // guards the four below
  std::condition_variable ran_;  // a waited-for call has run
  std::deque<std::shared_ptr<Posted>> posted_;
  bool stopRequested_ = false;
  bool closed_ = false;
};

}  // namespace Corvanta::Frontend::Window
