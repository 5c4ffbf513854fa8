// Test hooks of the server lists.
#pragma once
#include <cstdint>

namespace Corvanta::URL::Testing {

// Seeds the generator of the shuffle's priorities.
void SeedPriorities(uint32_t seed);
// Draws priorities from the function in place of the generator (null: the generator again), so
// that a test can fix the order of a list.
void SetPrioritySource(int32_t (*source)());

}  // namespace Corvanta::URL::Testing
