/*
 * Isolates each sound test and gives it input files and a view of the output. SetUp and TearDown
 * both shut the sound system down before they touch the mute flag, the host or the recording, so
 * no earlier play disturbs them. The written files go into the fixture's temporary directory, and
 * the render helpers advance the sink by hand while real threads feed it. The hooks report from
 * other threads into one process-wide record, guarded by its lock.
 */
#include "Support/SoundSystemFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Corvanta/Platform/Sound/Test/SoundTesting.h"
#include "Support/MediaFixture.h"
#include "Sound/SoundInstance.h"
#include "Sound/SoundInternal.h"

namespace Corvanta::Frontend::SoundTest {
namespace {

namespace Sink = Platform::Sound::Testing;

std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(char(value >> (8 * i)));
  return out;
}

}  // namespace

// One record serves the whole process, so a test that reads it calls RecordWaits first to drop an
// earlier test's entries.
Recorded& TheRecorded() {
  static Recorded recorded;
  return recorded;
}

// The lock is released before the hooks are installed, as they take the same lock on each call.
void RecordWaits() {
  Recorded& recorded = TheRecorded();
  {
    std::lock_guard<std::mutex> hold(recorded.lock);
    recorded.waits.clear();
    recorded.volumes.clear();
  }
  Internal::SetSoundWaitHook([](int64_t ms) {
    std::lock_guard<std::mutex> hold(TheRecorded().lock);
    TheRecorded().waits.push_back(ms);
  });
  Internal::SetSoundVolumeHook([](int32_t, uint32_t volume) {
    std::lock_guard<std::mutex> hold(TheRecorded().lock);
    TheRecorded().volumes.push_back(volume);
  });
}

void SoundSystem::SetUp() {
  SoundShutdown();
  Internal::soundMuted.store(false);
  SetSoundHost(&host_);
  (void)Sink::TakeRecording();
}

void SoundSystem::TearDown() {
  // Shutdown comes first: plays must end before their hooks go and before host_, a member of this
  // fixture, is destroyed.
  SoundShutdown();
  Internal::SetSoundWaitHook(nullptr);
  Internal::SetSoundVolumeHook(nullptr);
  Internal::soundMuted.store(false);
  SetSoundHost(nullptr);
  (void)Sink::TakeRecording();
}

std::string SoundSystem::WriteWav(const std::string& name, uint32_t ms) {
  // At 48 kHz, 20 ms make 960 frames. The 32-bit product limits ms to about 89 seconds.
  const uint32_t frames = Sink::kSinkRate * ms / 1000;
  std::string samples;
  // Two samples per frame, left and right, both at kLevel, so the unscaled peak is known exactly.
  for (uint32_t i = 0; i < frames * 2; ++i) samples += Le(uint16_t(kLevel), 2);
  const std::string format = "fmt " + Le(16, 4) + Le(1, 2) + Le(2, 2) + Le(Sink::kSinkRate, 4) +
                             Le(Sink::kSinkRate * 4, 4) + Le(4, 2) + Le(16, 2);
  const std::string chunks = format + "data" + Le(uint32_t(samples.size()), 4) + samples;
  const std::string bytes = "RIFF" + Le(uint32_t(chunks.size() + 4), 4) + "WAVE" + chunks;
  const std::string path = temp_.Join(name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  // The expectation above does not stop the test, so a null file has to be passed over here.
  if (file) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
  }
  return path;
}

std::string SoundSystem::WriteOgg(const std::string& name, double seconds) {
  MediaFixture::MediaSpec spec;
  spec.seconds = seconds;
  spec.channels = 2;
  spec.rate = Sink::kSinkRate;
  const std::string path = temp_.Join(name);
  MediaFixture::WriteMedia(path, spec);
  return path;
}

void SoundSystem::Render(uint32_t ms) {
  // Rounds up to whole blocks: 25 ms renders 30.
  for (uint32_t done = 0; done < ms; done += 10) {
    Sink::RenderMs(10);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool SoundSystem::RenderUntilAudible(uint32_t maxMs) {
  // The rendered sound alone would give a play's thread or an Ogg feeder a few real milliseconds
  // to queue its first buffer: they get ten seconds at least, as a sanitizer build on a busy
  // machine starts them late.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Both limits must have passed before it gives up, so silence costs at least ten real seconds.
  for (uint32_t done = 0; done < maxMs || std::chrono::steady_clock::now() < deadline; done += 10) {
    Sink::RenderMs(10);
    // Each look empties the recording, so a later TakePeak sees only what is rendered after the
    // first audible block.
    for (int16_t sample : Sink::TakeRecording())
      if (sample > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

int32_t SoundSystem::TakePeak() {
  int32_t peak = 0;
  const std::vector<int16_t> recording = Sink::TakeRecording();
  // Samples are interleaved, so a step of 2 stays on the left channel. Negative samples never
  // count, as the peak starts at 0.
  for (size_t i = 0; i < recording.size(); i += 2) peak = std::max<int32_t>(peak, recording[i]);
  return peak;
}

}  // namespace Corvanta::Frontend::SoundTest
