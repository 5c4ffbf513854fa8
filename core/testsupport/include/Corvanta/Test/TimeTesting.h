// Test hooks of the time module.
#pragma once
#include <cstdint>

namespace Corvanta::Time::Testing {

// Test clock, standing for the machine's two clocks: while installed, the elapsed counters read
// ElapsedNs, and GetTimestamp counts from the Timestamp (wall clock) read once at installation,
// advancing with ElapsedNs, so that setting the wall clock back moves nothing. Installing it again
// re-bases.
struct ClockSource {
  virtual ~ClockSource() = default;
  virtual int64_t Timestamp() = 0;
  virtual uint64_t ElapsedNs() = 0;
};
void SetClockSource(ClockSource* source);  // null: the machine's clocks

}  // namespace Corvanta::Time::Testing
