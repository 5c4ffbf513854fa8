// The sound system on the recording sink: WAV files of a constant level written by the test, Ogg
// tones, a host that counts the movies' pauses, and helpers that render the sink.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Media/Sound.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::SoundTest {

constexpr int16_t kLevel = 1000;

class CountingHost final : public SoundHost {
 public:
  void PauseMovies() override { ++pauses; }
  void ResumeMovies() override { ++resumes; }
  bool AreSoundsMuted() override { return soundOff; }
  void SetSoundsMuted(bool muted) override { soundOff = muted; }
  int pauses = 0;
  int resumes = 0;
  bool soundOff = false;
};

class SoundSystem : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A 48 kHz stereo 16-bit WAV file of ms milliseconds at kLevel.
  std::string WriteWav(const std::string& name, uint32_t ms);
  // A Vorbis tone of the given seconds.
  std::string WriteOgg(const std::string& name, double seconds);
  // Renders ms of the sink in 10 ms blocks, letting the other threads run between them.
  static void Render(uint32_t ms);
  // Renders until the sink records a sample above zero (true), or maxMs and ten real seconds have passed.
  static bool RenderUntilAudible(uint32_t maxMs);
  // The largest left sample of the recording, which it empties.
  static int32_t TakePeak();

  Corvanta::Test::TempDir temp_;
  CountingHost host_;
};

// What the play threads asked of their waits and the volumes they set (the test hooks).
struct Recorded {
  std::mutex lock;
  std::vector<int64_t> waits;
  std::vector<uint32_t> volumes;
};
Recorded& TheRecorded();
void RecordWaits();  // installs both hooks, emptying what they recorded

}  // namespace Corvanta::Frontend::SoundTest
