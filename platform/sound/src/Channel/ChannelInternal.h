// The mixer behind the channels: one output, its channels, and the commands on their way.
#pragma once
#include <SDL2/SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Platform/Sound/Channel.h"

namespace Corvanta::Platform::Sound {

struct Command {
  enum class Kind : uint8_t { kBuffer, kCallback, kQuiet, kFlush };
  Kind kind = Kind::kCallback;
  BufferHeader header;
  Command* next = nullptr;  // the incoming stack's link
};

struct Channel {
  ChannelCallback callback = nullptr;
  void* owner = nullptr;
  std::atomic<uint32_t> gains{kUnityGain | kUnityGain << 16};  // left | right << 16
  // Pushed by any thread, newest first; the output takes the whole stack at once.
  std::atomic<Command*> incoming{nullptr};
  // Buffers queued whose samples have not all been handed to the converter yet.
  std::atomic<int32_t> pendingBuffers{0};
  // The converter still holds samples to play.
  std::atomic<bool> sounding{false};
  Channel* nextAdded = nullptr;  // the added stack's link

  // The output's thread only (under the mix lock).
  std::deque<Command*> queue;
  Command* current = nullptr;
  uint32_t currentFrame = 0;
  SDL_AudioStream* stream = nullptr;
  SDL_AudioFormat streamFormat = 0;
  uint32_t streamChannels = 0;
  uint32_t streamRate = 0;
  SampleFormat streamSampleFormat = SampleFormat::kSigned16;
  uint64_t streamInFrames = 0;  // handed to the converter
  uint64_t streamOutBytes = 0;  // taken from it
};

namespace Internal {

// The one output. Channels are added without a lock (the mixer picks them up at its next block);
// the mix lock is held while mixing and while a channel is closed, and the device's thread only
// tries it: when a close holds it, that block is silence.
class Output {
 public:
  static Output& Get();

  bool EnsureOpen();
  const char* Reason();

  void Add(Channel* channel);
  void Close(Channel* channel);
  // Mixes frames of the output's format into out; the caller holds mixLock.
  void Mix(int16_t* out, uint32_t frames);

  // Test hooks (SoundTesting.h).
  bool UseSink(uint32_t rate, uint32_t channels);
  void Render(uint32_t frames, std::vector<int16_t>* into);
  void Shut();
  uint32_t Rate() const { return rate_; }
  uint32_t Channels() const { return channels_; }

  std::mutex mixLock;

 private:
  Output() = default;
  void TakeAdded();
  void MixChannel(Channel* channel, uint32_t frames);
  bool Drain(Channel* channel, uint8_t* into, uint32_t needBytes, uint32_t* filled);
  void Take(Channel* channel, uint8_t* into, uint32_t needBytes, uint32_t* filled);
  static void SDLCALL DeviceCallback(void* output, Uint8* stream, int length);

  std::mutex openLock_;
  bool tried_ = false;
  bool open_ = false;
  bool sink_ = false;
  std::string reason_;
  SDL_AudioDeviceID device_ = 0;
  uint32_t rate_ = 0;
  uint32_t channels_ = 0;
  std::atomic<Channel*> added_{nullptr};
  std::vector<Channel*> active_;  // under mixLock
  std::vector<int32_t> sum_;             // under mixLock
  std::vector<int16_t> scratch_;         // under mixLock
};

// Frees what the channel still holds (its commands and converter); the output's thread only.
void ReleaseChannelState(Channel* channel);

}  // namespace Internal
}  // namespace Corvanta::Platform::Sound
