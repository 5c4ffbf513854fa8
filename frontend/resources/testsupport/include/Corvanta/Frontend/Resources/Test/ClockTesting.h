// Test hook of the frontend clock (the testing target's SteppedClock installs it).
#pragma once
#include <cstdint>

namespace Corvanta::Frontend::Testing {

using ClockFunction = uint64_t (*)();
// While set, NowMs answers what the function does; null puts the core's clock back.
void SetClock(ClockFunction clock);

}  // namespace Corvanta::Frontend::Testing
