// Test hooks of the sound channels: the recording sink, an output on a virtual clock, in place of
// the device.
#pragma once
#include <cstdint>
#include <vector>

namespace Corvanta::Platform::Sound::Testing {

constexpr uint32_t kSinkRate = 48000;
constexpr uint32_t kSinkChannels = 2;

// Makes the next output the recording sink (before anything opened the device); false when the
// device is open already. The sink mixes only when a test renders.
bool UseRecordingSink(uint32_t rate = kSinkRate, uint32_t channels = kSinkChannels);
// Mixes the next frames of the sink (its clock moves by frames / rate) and appends them, interleaved,
// to the recording; callbacks run on the calling thread.
void RenderFrames(uint32_t frames);
void RenderMs(uint32_t ms);
// What the sink has mixed so far; TakeRecording also empties it.
std::vector<int16_t> TakeRecording();
// Milliseconds the sink has rendered since it was installed.
uint64_t SinkElapsedMs();
// The open output's rate and channel count (0 before it opened).
uint32_t OutputRate();
uint32_t OutputChannels();
// Whether the output runs: the device open and playing, or the sink mixing when rendered. It
// stops once every channel has been idle for the idle hold and starts again at the next command
// of any channel (a stopped sink renders silence without mixing).
bool OutputRuns();
// The idle hold, 2 s until the output is shut.
void SetIdleHoldMs(uint32_t ms);
// While true, the device cannot be opened again once it has stopped (as if it had gone away).
void RefuseDeviceReopens(bool refuse);
// Closes the output (the device, or the sink with its recording) and frees every channel still
// open, so that the next use opens afresh (with the SDL_AUDIODRIVER of that time).
void ShutOutput();

}  // namespace Corvanta::Platform::Sound::Testing
