// The clock readings behind every operation of the time module.
#pragma once
#include <cstdint>

namespace Corvanta::Time::Internal {

// The machine's monotonic up-time in nanoseconds, or the installed test clock's.
uint64_t ElapsedNs();

}  // namespace Corvanta::Time::Internal
