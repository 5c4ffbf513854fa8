// Installer jobs for tests: each runs a body the test gives and counts its runs.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "Corvanta/Installer/State/Jobs.h"

namespace InstallerJobTests {

using Corvanta::Installer::InstallerJob;
using Corvanta::Installer::InstallerJobController;
using Corvanta::Installer::InstallerStatus;
using Corvanta::Installer::JobStatusQueue;
using Corvanta::Lock::RefPtr;

// A one-shot gate a job can block on.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  // The flag changes under the mutex, so a waiter cannot test it, miss the notify and then sleep
  // for good. Nothing sets it back, so every later Wait returns at once.
  void Open() {
    std::lock_guard<std::mutex> hold(m);
    open = true;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(m);
    // The predicate covers both a spurious wakeup and an Open that came before the Wait.
    cv.wait(hold, [this] { return open; });
  }
};

struct TestJob : InstallerJob {
  using Body = std::function<bool(TestJob&)>;
  TestJob(InstallerJobController& controller, uint32_t code, uint32_t inputs, Body work)
      : InstallerJob(inputs, 7, controller.GetStatusQueue()), code(code), body(std::move(work)) {}

  bool Execute() override {
    started.store(true);
    // A job made without a body succeeds.
    bool ok = body ? body(*this) : true;
    // Counted after the body returns: while the body of a first run blocks, started is true and
    // runs is still 0.
    runs.fetch_add(1);
    return ok;
  }
  // The code given at construction doubles as the pool id.
  uint32_t GetPoolId() const override { return code; }

  uint32_t code;
  Body body;
  std::atomic<bool> started{false};
  std::atomic<int> runs{0};
};

inline RefPtr<TestJob> MakeJob(InstallerJobController& controller, uint32_t code, TestJob::Body body = {},
                               uint32_t inputs = 0) {
  return RefPtr<TestJob>(new TestJob(controller, code, inputs, std::move(body)));
}

// Polls until the condition holds or the time is up; the result says which.
template <class Condition>
bool Eventually(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
  // The condition is tested before the clock, so it runs at least once even with a limit of zero.
  // It runs on the caller's thread and must take whatever lock its data needs.
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline bool AnyPoolCancelling(InstallerJobController& controller) {
  for (int32_t i = 0; i < controller.GetPoolCount(); ++i) {
    if (controller.GetPool(i)->IsCancelling()) return true;
  }
  return false;
}

inline uint32_t FourCpus() { return 4; }

}  // namespace InstallerJobTests
