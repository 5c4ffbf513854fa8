// A picture for tests of the page runtime: its size, finished flag and updates are set by the
// test, and it counts what was asked of it (acquisitions, releases, restarts, stops, mutes,
// volumes). Like a PNG it has one holder at a time unless shared. Main thread only.
#pragma once
#include <cstdint>

#include "Corvanta/Frontend/Resources/Image.h"

namespace Corvanta::Frontend::Test {

class FakeImage final : public Image {
 public:
  explicit FakeImage(Vector2I size = {10, 10}, bool shared = false) : size_(size), shared_(shared) {}

  Vector2I GetSize() override { return size_; }
  const uint8_t* GetPixels() override { return nullptr; }
  uint32_t GetBitsPerPixel() override { return 32; }
  bool IsFinished() override { return finished; }
  void Restart() override { ++restarts; }
  bool Update() override { return updates; }
  void Stop() override { ++stops; }
  bool TryAcquire() override;
  void Release() override;
  void SetLoop(bool value) override { loop = value; }
  void SetVolume(uint32_t value) override { volume = int32_t(value); }
  void Mute() override { muted = true; }
  void Unmute() override { muted = false; }
  bool IsSoundDisabled() override { return muted; }

  void SetSize(Vector2I size) { size_ = size; }
  // Holders now: acquisitions not yet given back.
  int32_t Held() const { return acquires - releases; }

  bool finished = false;
  bool updates = false;  // what Update answers
  bool muted = false;
  bool loop = false;  // the last SetLoop
  int32_t volume = -1;  // the last SetVolume; -1 before any
  int32_t acquires = 0;
  int32_t releases = 0;
  int32_t restarts = 0;
  int32_t stops = 0;

 private:
  Vector2I size_;
  bool shared_;
};

}  // namespace Corvanta::Frontend::Test
