// The mixer behind the channels: one output, its channels, and the commands on their way.
#pragma once
#include <SDL2/SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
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
//
// An open device costs a wake-up every block even while it plays silence (paused too), so the
// output stops once every channel has been idle for the idle hold, and the next command starts it
// again. The mixer asks for the stop, a command pushed asks for the start (Wake), and the keeper,
// a thread of the output's, closes and reopens the device; when it cannot reopen it, the keeper
// mixes at the device's pace itself (silence, but every buffer played out and every callback run).
class Output {
 public:
  // Long enough to keep the device through the gaps between a page's sounds and to let the
  // device play out what it holds, short enough to let an idle window sleep.
  static constexpr uint32_t kIdleHoldMs = 2000;

  static Output& Get();

  bool EnsureOpen();
  const char* Reason();

  void Add(Channel* channel);
  void Close(Channel* channel);
  // Mixes frames of the output's format into out; the caller holds mixLock.
  void Mix(int16_t* out, uint32_t frames);
  // After a command was pushed (any thread, the device's included; never waits): starts the
  // output if it has stopped or is stopping.
  void Wake();

  // Test hooks (SoundTesting.h).
  bool UseSink(uint32_t rate, uint32_t channels);
  void Render(uint32_t frames, std::vector<int16_t>* into);
  void Shut();
  uint32_t Rate() const { return rate_; }
  uint32_t Channels() const { return channels_; }
  // The device open and playing (or the keeper mixing in its place), or the sink mixing when
  // rendered.
  bool Runs() const;
  void SetIdleHoldMs(uint32_t ms) { idleHoldMs_.store(ms, std::memory_order_relaxed); }
  void RefuseReopens(bool refuse) { refuseReopens_.store(refuse); }

  std::mutex mixLock;

 private:
  Output() = default;
  void TakeAdded();
  void MixChannel(Channel* channel, uint32_t frames);
  bool Drain(Channel* channel, uint8_t* into, uint32_t needBytes, uint32_t* filled);
  void Take(Channel* channel, uint8_t* into, uint32_t needBytes, uint32_t* filled);
  static void SDLCALL DeviceCallback(void* output, Uint8* stream, int length);
  // The end of a block: asks for the stop once every channel has been idle for the hold.
  void NoteIdle(uint32_t frames);
  void Signal();
  // The keeper's thread and its steps (OutputKeeper.cpp).
  void StartKeeper();
  void StopKeeper();
  void Keep();
  void StartDevice();
  void StopDevice();
  void MixWithoutDevice();

  std::mutex openLock_;
  bool tried_ = false;
  bool open_ = false;
  bool sink_ = false;
  std::string reason_;
  SDL_AudioDeviceID device_ = 0;  // the opener's, then the keeper's until Shut has joined it
  SDL_AudioSpec spec_{};           // what a reopen asks for: the first open's rate and channels
  uint32_t rate_ = 0;
  uint32_t channels_ = 0;
  // Wanted: the output runs. Set by Wake, cleared by the mixer's stop request.
  std::atomic<bool> running_{false};
  std::atomic<bool> deviceRuns_{false};        // the device open and unpaused (the hook's view)
  std::atomic<bool> standIn_{false};           // the keeper mixing in the device's place
  std::atomic<uint32_t> idleHoldMs_{kIdleHoldMs};
  std::atomic<uint32_t> signals_{0};           // the keeper wakes when it changes
  std::atomic<bool> quit_{false};
  std::atomic<bool> refuseReopens_{false};     // a test's device gone between two sounds
  std::thread keeper_;
  uint32_t idleFrames_ = 0;                    // under mixLock
  std::atomic<Channel*> added_{nullptr};
  std::vector<Channel*> active_;  // under mixLock
  std::vector<int32_t> sum_;             // under mixLock
  std::vector<int16_t> scratch_;         // under mixLock
};

// Frees what the channel still holds (its commands and converter); the output's thread only.
void ReleaseChannelState(Channel* channel);

}  // namespace Internal
}  // namespace Corvanta::Platform::Sound
