// Test hooks of the sound system, defined by the media library.
#pragma once
#include <cstdint>

namespace Corvanta::Frontend::Testing {

// The underruns of every stream since the process started: halves that were not refilled when
// their turn to play came.
uint32_t StreamUnderruns();

}  // namespace Corvanta::Frontend::Testing
