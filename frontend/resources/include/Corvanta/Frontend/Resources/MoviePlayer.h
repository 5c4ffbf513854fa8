// The player behind a movie picture (TheoraImage), which the sound-and-movie system installs.
// Without one every movie is a picture without video.
#pragma once
#include <cstdint>
#include <memory>

#include "Corvanta/Frontend/Resources/Geometry.h"

namespace Corvanta::Frontend {

// One movie file; used on the main thread like the picture that holds it.
class MoviePlayer {
 public:
  virtual ~MoviePlayer() = default;
  // Whether the file holds a video stream; a picture calls nothing else but the sound operations
  // while it does not.
  virtual bool HasVideo() = 0;
  virtual Vector2I GetSize() = 0;
  // R, G, B, 255 per pixel, rows top to bottom.
  virtual const uint8_t* GetPixels() = 0;
  virtual bool IsFinished() = 0;
  virtual void Restart() = 0;
  // Advances to the frontend clock; true when the frame changed.
  virtual bool Update() = 0;
  virtual void Stop() = 0;
  virtual void SetLoop(bool loop) = 0;
  virtual void SetVolume(uint32_t volume) = 0;
  virtual void Mute() = 0;
  virtual void Unmute() = 0;
  virtual bool IsSoundDisabled() = 0;
};

// Makes the player of a movie file; null when it cannot.
using MoviePlayerFactory = std::unique_ptr<MoviePlayer> (*)(const char* path);

// Installed at start-up (and by tests); null: none. Main thread.
void SetMoviePlayerFactory(MoviePlayerFactory factory);

}  // namespace Corvanta::Frontend
