// Sound channels: our stand-in for the sound manager. Every channel mixes into one output, the
// SDL audio device (opened at the first use: 48 kHz stereo 16-bit, or what the device offers), or
// in tests the recording sink (Test/SoundTesting.h).
//
// A channel runs a queue of commands: buffers, played one after another, and callbacks, called
// when the queue reaches them. Volume, Quiet and Flush act ahead of the queue. Each channel
// converts the rate and channel count of its buffers to the output's.
//
// The device is closed once every channel has been idle for two seconds (an open device wakes
// its thread every block, even paused) and opened again by the next command of any channel.
//
// Threads: every call but CloseChannel may come from any thread, the channel's callback
// included; the commands of one thread keep their order. Callbacks run on the output's thread
// (the device thread, or the output's own while a closed device cannot be opened again), which
// takes no lock of ours and never waits: Quiet and Flush take effect at the output's next block
// (10 ms of sound at most). A queued buffer's samples must stay valid and unchanged until the
// buffer has been played or dropped.
#pragma once
#include <cstdint>

namespace Corvanta::Platform::Sound {

struct Channel;

// Called on the output's thread when the queue reaches a callback command.
using ChannelCallback = void (*)(Channel* channel);

enum class SampleFormat : uint8_t {
  kUnsigned8,  // 8-bit samples, 128 is silence
  kSigned16,   // 16-bit samples in the machine's byte order
};

// What a buffer command plays: frames of interleaved samples.
struct BufferHeader {
  const void* samples = nullptr;
  uint32_t frames = 0;
  uint32_t channels = 0;  // 1 to 8
  uint32_t rate = 0;      // frames a second, 8000 to 192000
  SampleFormat format = SampleFormat::kSigned16;
};

// Unity gain of a side of a volume.
constexpr uint32_t kUnityGain = 0x100;

// Whether the output exists; the first call opens it. False without a device, and then every
// channel call fails; UnavailableReason says why.
bool IsAvailable();
// The device's complaint when IsAvailable is false; "" otherwise.
const char* UnavailableReason();

// Null when there is no output. The callback may be null (callback commands then do nothing).
// The owner is the caller's; the channel only keeps it.
[[nodiscard]] Channel* OpenChannel(ChannelCallback callback, void* owner);
void* ChannelOwner(Channel* channel);

// False for a header that cannot be played (no samples, no frames, channels or rate out of
// range): nothing is queued then.
[[nodiscard]] bool QueueBuffer(Channel* channel, const BufferHeader& header);
[[nodiscard]] bool QueueCallback(Channel* channel);
// Gains of the left and right side, kUnityGain being unity; immediate.
bool SetVolume(Channel* channel, uint32_t leftGain, uint32_t rightGain);
// Stops the buffer that plays.
bool Quiet(Channel* channel);
// Drops every command queued so far.
bool Flush(Channel* channel);
// True while a buffer plays or waits in the queue (also one whose Quiet or Flush is on its way).
bool IsBusy(Channel* channel);
// Stops at once and frees the channel: once it returns, no callback of the channel runs and no
// sample of its buffers is read. Not from a callback.
void CloseChannel(Channel* channel);

}  // namespace Corvanta::Platform::Sound
