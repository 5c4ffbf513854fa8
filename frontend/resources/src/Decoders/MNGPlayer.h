// MNGPlayer: the layer over libmng that reads a PNG or MNG stream from memory and steps its frames
// by the frontend clock, drawing straight into the caller's buffer (R, G, B, A premultiplied).
//
// libmng, as Debian builds it, corrects gamma itself and has no colour-management callbacks: a
// picture's gAMA chunk other than 1/2.2 changes its bytes. A player is used by one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Corvanta/Frontend/Resources/Geometry.h"
#include "Decoders/MNGStreamGuard.h"

namespace Corvanta::Frontend {

class MNGPlayer {
 public:
  // At most this many frames are drawn in one update, so that a looping animation of frames
  // without delay cannot hold the caller.
  static constexpr uint32_t kMaxFramesPerUpdate = 64;
  // A frame due longer ago than this is drawn as if due now.
  static constexpr uint64_t kMaxLateMs = 1000;
  // The blocks libmng may take within one display call: a handful per frame. Past them it gets
  // none and fails the display, which ends it: the last guard against a display that never
  // returns.
  static constexpr uint32_t kMaxAllocationsPerCall = 100000;

  // Borrows the bytes (they must stay unchanged for the player's life) and reads the whole stream;
  // GetSize tells whether it gave a picture. name labels the log lines. A stream that libmng
  // would repeat without end inside one call is read from a guarded copy (MNGStreamGuard.h).
  MNGPlayer(const uint8_t* data, size_t size, const char* name);
  ~MNGPlayer();
  MNGPlayer(const MNGPlayer&) = delete;
  MNGPlayer& operator=(const MNGPlayer&) = delete;

  // {0, 0} when the stream gave no acceptable header.
  Vector2I GetSize() const { return {int32_t(width_), int32_t(height_)}; }
  // Draws the frames that are due into pixels (width x height x 4 bytes); true when any changed.
  bool Update(uint8_t* pixels);
  void Restart();
  // True only without a libmng handle.
  bool IsFinished() const { return handle_ == nullptr; }
  // Whether the read of the stream failed.
  bool ReadFailed() const { return readFailed_; }

  // libmng's callbacks, public only so that the callback table can name them.
  struct Callbacks;

 private:
  // The next frame's due time: its delay after the last one was due (see SetTimer).
  void Schedule(uint64_t delayMs);
  // One call of mng_display (first) or mng_display_resume, within the allocation budget.
  int Display(bool first);

  const uint8_t* data_;
  size_t size_;
  std::vector<uint8_t> guarded_;  // the changed copy, when the stream needed one
  Internal::MNGRepeat repeat_;   // the TERM repetition, run here in libmng's place
  uint32_t passes_ = 0;          // display passes shown since the (re)start
  size_t readPosition_ = 0;
  void* handle_ = nullptr;  // mng_handle
  const char* name_;
  uint64_t dueTime_;    // NowMs of the next frame
  uint64_t startTime_;  // NowMs of the last (re)start
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool singlePass_ = false;  // the display showed everything in its first drawing: a still picture
  uint32_t drawingCalls_ = 0;  // display calls since the (re)start that drew
  bool notStarted_ = true;
  bool ended_ = false;
  bool readFailed_ = false;
  bool logged_ = false;  // the picture's one log line is written
  uint8_t* canvas_ = nullptr;  // the caller's buffer during an update
  bool refreshed_ = false;  // the buffer changed during the current update
  bool drew_ = false;       // libmng drew during the current display call
};

}  // namespace Corvanta::Frontend
