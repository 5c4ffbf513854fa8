// Test hooks of the streaming storage.
#pragma once
#include <cstdint>

namespace Corvanta::Storage::Testing {

// Receives every wait between open attempts in place of a sleep (null: sleep again), so that a
// test can count the waits and advance its fake clock instead.
void SetSleeper(void (*sleeper)(uint32_t ms));

}  // namespace Corvanta::Storage::Testing
