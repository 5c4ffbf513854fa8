// Test hooks of the folder-access and volume functions.
#pragma once
#include <cstdint>

namespace Corvanta::Installer::Testing {

// The generator's state, so that a test can start it from a known value.
void SetRandomState(uint32_t state);
uint32_t GetRandomState();

}  // namespace Corvanta::Installer::Testing
