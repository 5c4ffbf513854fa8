#include "Corvanta/Test/FakeClock.h"

namespace Corvanta::Test {

FakeClock::FakeClock(int64_t timestamp, uint64_t elapsedNs) : wall(timestamp), elapsed(elapsedNs) {
  Time::SetClockSource(this);
}

FakeClock::~FakeClock() { Time::SetClockSource(nullptr); }

void FakeClock::SetTimestamp(int64_t timestamp) {
  SetWallClock(timestamp);
  Time::SetClockSource(this);
}

// Read by the time module only when it takes its base.
int64_t FakeClock::Timestamp() { return wall.load(std::memory_order_acquire); }

uint64_t FakeClock::ElapsedNs() { return elapsed.load(std::memory_order_acquire); }

}  // namespace Corvanta::Test
