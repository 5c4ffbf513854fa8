// A frontend clock that moves only when told, by exactly one frame of 1/60 s at a time, for the
// tests' build of the program and for animation tests. While one lives, NowMs answers its time;
// the core's clock (and its fake) no longer reaches the frontend. One at a time, main thread.
#pragma once
#include <cstdint>

namespace Corvanta::Frontend::Test {

class SteppedClock {
 public:
  explicit SteppedClock(uint64_t startMs = 1000);
  ~SteppedClock();
  SteppedClock(const SteppedClock&) = delete;
  SteppedClock& operator=(const SteppedClock&) = delete;

  // One frame: after n frames the time is start + floor(n * 1000 / 60) ms, without drift.
  void StepFrame();
  void AdvanceMs(uint64_t ms);
  uint64_t NowMs() const;
};

}  // namespace Corvanta::Frontend::Test
