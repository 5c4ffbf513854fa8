// The frontend clock: the monotonic milliseconds that every animation, fade, slideshow, frame
// timer and throttle of the user interface reads. It reads the core's clock (Time::GetElapsedMs),
// so the core's fake clock drives every animation in tests; the tests' build of the program
// replaces it with a clock that steps by exactly one frame (the testing target's SteppedClock).
// The engine and its threads keep the machine's clock. 64 bits: differences never wrap.
#pragma once
#include <cstdint>

namespace Corvanta::Frontend {

// Any thread.
uint64_t NowMs();

}  // namespace Corvanta::Frontend
