// The output's keeper: the thread that closes the SDL device once the mixer has found every
// channel idle for the hold, and opens it again when a command wakes the output. It never runs
// on the device's thread, which closing the device joins.
#include <SDL2/SDL.h>

#include <chrono>

#include "ChannelInternal.h"

namespace Corvanta::Platform::Sound::Internal {

void Output::StartKeeper() {
  quit_.store(false);
  keeper_ = std::thread([this] { Keep(); });
}

void Output::StopKeeper() {
  if (!keeper_.joinable()) return;
  quit_.store(true);
  Signal();
  keeper_.join();
}

void Output::Keep() {
  uint32_t seen = 0;
  for (;;) {
    signals_.wait(seen);
    seen = signals_.load();
    if (quit_.load()) return;
    if (running_.load())
      StartDevice();
    else
      StopDevice();
  }
}

void Output::StartDevice() {
  if (device_ != 0) return;
  device_ = refuseReopens_.load() ? 0 : SDL_OpenAudioDevice(nullptr, 0, &spec_, nullptr, 0);
  if (device_ == 0) {
    MixWithoutDevice();
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
  deviceRuns_.store(true);
}

// Paused before it is closed: a command pushed meanwhile has started no sound that the close
// would cut, and finding one keeps the device.
void Output::StopDevice() {
  if (device_ == 0) return;
  SDL_PauseAudioDevice(device_, 1);  // returns once a callback under way has ended
  if (running_.load()) {
    SDL_PauseAudioDevice(device_, 0);
    return;
  }
  deviceRuns_.store(false);
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

// The device went away between two sounds: the channels play on into nothing at the device's
// pace until they are idle again (their callbacks run, IsBusy ends); the next wake-up tries the
// device again.
void Output::MixWithoutDevice() {
  const uint32_t frames = spec_.samples;
  const auto block = std::chrono::microseconds(uint64_t(frames) * 1000000 / rate_);
  std::vector<int16_t> out(size_t(frames) * channels_);
  auto next = std::chrono::steady_clock::now();
  standIn_.store(true);
  while (running_.load() && !quit_.load()) {
    {
      std::lock_guard<std::mutex> hold(mixLock);
      Mix(out.data(), frames);
    }
    next += block;
    std::this_thread::sleep_until(next);
  }
  standIn_.store(false);
}

}  // namespace Corvanta::Platform::Sound::Internal
