// Test hooks of the sound system, defined by the media library.
#pragma once
#include <cstdint>
#include <vector>

namespace Corvanta::Frontend::Testing {

// The underruns of every stream since the process started: halves that were not refilled when
// their turn to play came.
uint32_t StreamUnderruns();

// What each stream that exists does now: a movie's has video; a muted one plays at volume 0.
struct StreamState {
  bool hasVideo = false;
  bool playing = false;  // started and not stopped or ended
  uint32_t volume = 0;   // 0..100
  uint32_t bytesFed = 0;  // real bytes its refills took from the player
};
std::vector<StreamState> Streams();

}  // namespace Corvanta::Frontend::Testing
