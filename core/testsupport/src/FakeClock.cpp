#include "Corvanta/Test/FakeClock.h"

#include "Time/TimeTesting.h"

namespace Corvanta::Test {

struct FakeClock::Source : Time::Testing::ClockSource {
  explicit Source(FakeClock* clock) : clock(clock) {}
  int64_t Timestamp() override { return clock->Timestamp(); }
  uint64_t ElapsedNs() override { return clock->ElapsedNs(); }
  FakeClock* clock;
};

FakeClock::FakeClock(int64_t timestamp, uint64_t elapsedNs)
    : wall(timestamp), elapsed(elapsedNs), source(std::make_unique<Source>(this)) {
  Time::Testing::SetClockSource(source.get());
}

FakeClock::~FakeClock() { Time::Testing::SetClockSource(nullptr); }

void FakeClock::SetTimestamp(int64_t timestamp) {
  SetWallClock(timestamp);
  Time::Testing::SetClockSource(source.get());
}

// Read by the time module only when it takes its base.
int64_t FakeClock::Timestamp() { return wall.load(std::memory_order_acquire); }

uint64_t FakeClock::ElapsedNs() { return elapsed.load(std::memory_order_acquire); }

}  // namespace Corvanta::Test
