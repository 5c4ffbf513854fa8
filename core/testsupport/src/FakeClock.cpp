#include "Corvanta/Test/FakeClock.h"

#include <mutex>
#include <vector>

#include "Corvanta/Test/TimeTesting.h"

namespace Corvanta::Test {

// Another thread (the log's flush thread) may have taken the source just before the clock went,
// so a source outlives its clock: once retired it answers the clock's last readings, and it is
// kept reachable, never freed.
struct FakeClock::Source : Time::Testing::ClockSource {
  explicit Source(FakeClock* clock) : clock(clock) {}
  int64_t Timestamp() override {
    std::lock_guard<std::mutex> hold(mutex);
    return clock ? clock->Timestamp() : lastTimestamp;
  }
  uint64_t ElapsedNs() override {
    std::lock_guard<std::mutex> hold(mutex);
    return clock ? clock->ElapsedNs() : lastElapsedNs;
  }
  void Retire() {
    std::lock_guard<std::mutex> hold(mutex);
    lastTimestamp = clock->Timestamp();
    lastElapsedNs = clock->ElapsedNs();
    clock = nullptr;
  }
  std::mutex mutex;
  FakeClock* clock;
  int64_t lastTimestamp = 0;
  uint64_t lastElapsedNs = 0;
};

FakeClock::FakeClock(int64_t timestamp, uint64_t elapsedNs)
    : wall(timestamp), elapsed(elapsedNs), source(std::make_unique<Source>(this)) {
  Time::Testing::SetClockSource(source.get());
}

FakeClock::~FakeClock() {
  Time::Testing::SetClockSource(nullptr);
  source->Retire();
  static std::mutex retiredMutex;
  static auto* retired = new std::vector<std::unique_ptr<Source>>;
  std::lock_guard<std::mutex> hold(retiredMutex);
  retired->push_back(std::move(source));
}

void FakeClock::SetTimestamp(int64_t timestamp) {
  SetWallClock(timestamp);
  Time::Testing::SetClockSource(source.get());
}

// Read by the time module only when it takes its base.
int64_t FakeClock::Timestamp() { return wall.load(std::memory_order_acquire); }

uint64_t FakeClock::ElapsedNs() { return elapsed.load(std::memory_order_acquire); }

}  // namespace Corvanta::Test
