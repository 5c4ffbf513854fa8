// Counted job data and jobs for the job framework tests: every construction and destruction is
// counted so that each test can check that nothing is left alive.
#pragma once
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "Corvanta/Jobs.h"

namespace JobTests {

using Corvanta::Jobs::Job;
using Corvanta::Jobs::JobController;
using Corvanta::Jobs::JobData;
using Corvanta::Jobs::JobGraph;
using Corvanta::Jobs::MakePoolId;
using Corvanta::Jobs::RefPtr;

inline std::atomic<int> liveData{0};
inline std::atomic<int> liveJobs{0};

struct Value : JobData {
  explicit Value(int64_t v) : value(v) { liveData.fetch_add(1); }
  ~Value() override { liveData.fetch_sub(1); }
  int64_t value;
};

// A one-shot gate a job can block on.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void Open() {
    std::lock_guard<std::mutex> hold(m);
    open = true;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(m);
    cv.wait(hold, [this] { return open; });
  }
};

enum class Mode { kOutput, kNoOutput, kFail, kThrow };

// Output: one more than the sum of the Value inputs.
struct TestJob : Job {
  TestJob(int32_t inputs, uint32_t code, Mode m = Mode::kOutput) : Job(inputs), pool(code), mode(m) {
    liveJobs.fetch_add(1);
  }
  ~TestJob() override { liveJobs.fetch_sub(1); }

  bool Run() override {
    runs.fetch_add(1);
    thread = pthread_self();
    started.store(true);
    if (gate) gate->Wait();
    int64_t sum = 0;
    for (int32_t i = 0; i < GetInputCount(); ++i) {
      if (auto* v = dynamic_cast<Value*>(GetInput(i))) sum += v->value;
    }
    result = sum + 1;
    done.store(true);
    switch (mode) {
      case Mode::kOutput:
        SetOutput(new Value(result));
        return true;
      case Mode::kNoOutput:
        return true;
      case Mode::kFail:
        return false;
      case Mode::kThrow:
        throw std::runtime_error("job failure");
    }
    return false;
  }
  uint32_t GetPoolId() const override { return pool; }

  uint32_t pool;
  Mode mode;
  Gate* gate = nullptr;
  std::atomic<int> runs{0};
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  int64_t result = 0;
  pthread_t thread{};
};

constexpr uint32_t kRead = MakePoolId("read");
constexpr uint32_t kProc = MakePoolId("proc");
constexpr uint32_t kWrit = MakePoolId("writ");

// Runs Update until it reports no work; fails the test after a generous deadline instead of hanging.
inline bool Drain(JobController& controller, bool spin = false) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (controller.Update()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "jobs did not finish";
      return false;
    }
    if (!spin) controller.WaitForWork(1000000);
  }
  return true;
}

// Checks after each test that every counted object has been destroyed.
class JobsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    liveData.store(0);
    liveJobs.store(0);
  }
  void TearDown() override {
    EXPECT_EQ(liveJobs.load(), 0) << "jobs left alive";
    EXPECT_EQ(liveData.load(), 0) << "job data left alive";
  }
};

}  // namespace JobTests
