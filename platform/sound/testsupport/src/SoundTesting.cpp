// The recording sink of the tests (Test/SoundTesting.h).
#include "Corvanta/Platform/Sound/Test/SoundTesting.h"

#include <mutex>

#include "Channel/ChannelInternal.h"

namespace Corvanta::Platform::Sound::Testing {
namespace {

// The frame count stands apart from the samples because TakeRecording empties the samples while
// the sink's clock must go on.
struct Recording {
  std::mutex lock;
  std::vector<int16_t> samples;
  uint64_t frames = 0;
};

Recording& TheRecording() {
  static Recording recording;
  return recording;
}

}  // namespace

bool UseRecordingSink(uint32_t rate, uint32_t channels) { return Internal::Output::Get().UseSink(rate, channels); }

// The mixing fills a local block before the recording's lock is taken, so a callback run by Render
// may itself call TakeRecording or SinkElapsedMs without deadlock; it then sees neither the
// samples nor the time of the block in progress.
void RenderFrames(uint32_t frames) {
  std::vector<int16_t> block;
  Internal::Output::Get().Render(frames, &block);
  Recording& recording = TheRecording();
  std::lock_guard<std::mutex> hold(recording.lock);
  recording.samples.insert(recording.samples.end(), block.begin(), block.end());
  recording.frames += frames;
}

// The product is widened to 64 bits before the division, which drops part frames: 5 ms at 44100 Hz
// is 220 frames, not 220.5, so many short renders can fall behind one long one.
void RenderMs(uint32_t ms) { RenderFrames(uint32_t(uint64_t(ms) * Internal::Output::Get().Rate() / 1000)); }

std::vector<int16_t> TakeRecording() {
  Recording& recording = TheRecording();
  std::lock_guard<std::mutex> hold(recording.lock);
  // Moving out of the static vector leaves it empty for the next render.
  return std::move(recording.samples);
}

uint64_t SinkElapsedMs() {
  Recording& recording = TheRecording();
  std::lock_guard<std::mutex> hold(recording.lock);
  const uint32_t rate = Internal::Output::Get().Rate();
  return rate ? recording.frames * 1000 / rate : 0;
}

uint32_t OutputRate() { return Internal::Output::Get().Rate(); }

uint32_t OutputChannels() { return Internal::Output::Get().Channels(); }

bool OutputRuns() { return Internal::Output::Get().Runs(); }

void SetIdleHoldMs(uint32_t ms) { Internal::Output::Get().SetIdleHoldMs(ms); }

void RefuseDeviceReopens(bool refuse) { Internal::Output::Get().RefuseReopens(refuse); }

void ShutOutput() {
  Internal::Output::Get().Shut();
  Recording& recording = TheRecording();
  std::lock_guard<std::mutex> hold(recording.lock);
  recording.samples.clear();
  recording.frames = 0;
}

}  // namespace Corvanta::Platform::Sound::Testing
