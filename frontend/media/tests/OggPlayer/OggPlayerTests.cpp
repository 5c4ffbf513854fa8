// The player on files made by the encoders, on the fake clock and the recording sink.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "Corvanta/Frontend/Media/OggPlayer.h"
#include "Corvanta/Platform/Sound/Test/SoundTesting.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/TempDir.h"
#include "Sound/SoundStream.h"
#include "Support/MediaFixture.h"

namespace Corvanta::Frontend {
namespace {

namespace Sink = Platform::Sound::Testing;

// Writes small Ogg files into a temporary directory and checks how the player times pictures,
// hands out samples, loops and ends. Pictures follow the fake clock, while sound advances as the
// tests render the sink by hand. Each generated picture carries its frame number as a grey, so one
// byte tells which frame is showing. A test whose first Update starts a sound stream also has a
// real feeder thread, so it sleeps briefly to let that thread run and limits its waits by the real
// clock.
class OggPlayerFile : public ::testing::Test {
 protected:
  // The same name gives the same path, so a second call replaces the first file; the loops below
  // destroy each pass's player before the next file is written.
  std::string Make(const MediaFixture::MediaSpec& spec, const char* name = "media.ogg") {
    const std::string path = temp_.Join(name);
    MediaFixture::WriteMedia(path, spec);
    return path;
  }
  // Needs a player with video: without a picture GetPixels is null.
  uint32_t Frame(OggPlayer& player) { return MediaFixture::FrameOfGrey(player.GetPixels()[0]); }

  Corvanta::Test::TempDir temp_;
  Corvanta::Test::FakeClock clock_;
};

MediaFixture::MediaSpec Video(double seconds = 1.0) {
  MediaFixture::MediaSpec spec;
  spec.seconds = seconds;
  spec.width = 32;
  spec.height = 16;
  return spec;
}

// Uses the sink's own rate, so that what the sink records can be compared with the decoded samples
// one by one.
MediaFixture::MediaSpec Audio(double seconds = 1.0) {
  MediaFixture::MediaSpec spec;
  spec.seconds = seconds;
  spec.channels = 2;
  spec.rate = Sink::kSinkRate;
  return spec;
}

TEST_F(OggPlayerFile, VorbisOnlyHasNoPictureAndPlaysAudio) {
  auto player = OggPlayer::Create(Make(Audio()).c_str());
  EXPECT_TRUE(player->HasAudio());
  EXPECT_FALSE(player->HasVideo());
  EXPECT_EQ(player->GetPixels(), nullptr);
  EXPECT_EQ(player->GetSize().x, 0);
  EXPECT_FALSE(player->IsFinished());
  EXPECT_EQ(player->Channels(), 2u);
  EXPECT_EQ(player->Rate(), Sink::kSinkRate);
}

TEST_F(OggPlayerFile, TheoraOnlyAdvancesByTheClock) {
  auto player = OggPlayer::Create(Make(Video()).c_str());
  ASSERT_TRUE(player->HasVideo());
  EXPECT_FALSE(player->HasAudio());
  EXPECT_EQ(player->GetSize().x, 32);
  EXPECT_EQ(player->GetSize().y, 16);
  EXPECT_EQ(player->FrameDurationMs(), 40u);
  EXPECT_EQ(Frame(*player), 0u);  // decoded at open
  EXPECT_TRUE(player->Update());
  EXPECT_EQ(Frame(*player), 1u);
  EXPECT_FALSE(player->Update());  // no time has passed
  clock_.AdvanceMs(100);
  EXPECT_TRUE(player->Update());
  // 100 ms hold two whole frames of 40 ms, so frame 1 becomes 3; the remaining 20 ms are not
  // enough for another.
  EXPECT_EQ(Frame(*player), 3u);
}

TEST_F(OggPlayerFile, VideoWithoutLoopFinishesAndWithLoopRestarts) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "once");
    auto player = OggPlayer::Create(Make(Video(0.4)).c_str());
    player->loop = loop;
    (void)player->Update();
    // 0.4 s are 10 frames of 40 ms, numbered 0 to 9; twelve steps make 480 ms and so pass the end.
    for (int i = 0; i < 12; ++i) {
      clock_.AdvanceMs(40);
      (void)player->Update();
    }
    EXPECT_EQ(player->IsFinished(), !loop);
    if (loop) {
      EXPECT_LT(Frame(*player), 10u);
    }
  }
}

TEST_F(OggPlayerFile, TheoraAndVorbisTogetherPassOverAThirdStream) {
  MediaFixture::MediaSpec spec = Audio();
  spec.width = 32;
  spec.height = 16;
  spec.extraStream = true;
  auto player = OggPlayer::Create(Make(spec).c_str());
  EXPECT_TRUE(player->HasAudio());
  EXPECT_TRUE(player->HasVideo());
  EXPECT_EQ(Frame(*player), 0u);
  // All of the audio decodes through the other streams' pages.
  const uint32_t bytes = 2 * 2 * Sink::kSinkRate * 2;
  // Asks for two seconds of 16-bit stereo (8 × rate bytes) and gets the one second there is (4 ×
  // rate).
  EXPECT_EQ(player->FillAudio(bytes), 2u * 2 * Sink::kSinkRate);
}

TEST_F(OggPlayerFile, RefusesVideoThatCannotBeTimedOrIsTooLarge) {
  // At 2000 a second a frame lasts half a millisecond, which is 0 in the whole milliseconds of
  // FrameDurationMs. Theora frame widths are multiples of 16, so 4112 (257 × 16) is the first one
  // above 4096.
  struct Case {
    const char* name;
    uint32_t fpsNumerator, fpsDenominator;
    bool zeroDenominator;
    uint32_t frameWidth;
  } cases[] = {
      {"zero denominator", 0, 0, true, 0},
      {"below one a second", 1, 2, false, 0},
      {"2000 a second", 2000, 1, false, 0},
      {"wider than 4096", 0, 0, false, 4112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaFixture::MediaSpec spec = Audio();
    spec.width = 32;
    spec.height = 16;
    spec.patchFpsNumerator = c.fpsNumerator;
    spec.patchFpsDenominator = c.fpsDenominator;
    spec.patchZeroDenominator = c.zeroDenominator;
    spec.patchFrameWidth = c.frameWidth;
    auto player = OggPlayer::Create(Make(spec).c_str());
    EXPECT_FALSE(player->HasVideo());
    EXPECT_EQ(player->GetPixels(), nullptr);
    EXPECT_TRUE(player->HasAudio());  // the sound track still plays
    EXPECT_FALSE(player->IsFinished());
  }
}

// Create still returns a player when the file is missing or is no Ogg file, so callers test
// IsFinished rather than the pointer.
TEST_F(OggPlayerFile, AFileThatCannotBePlayedIsFinishedAtOnce) {
  for (const char* path : {"missing.ogg", "text.ogg"}) {
    SCOPED_TRACE(path);
    temp_.WriteFile("text.ogg", "not an Ogg file at all");
    auto player = OggPlayer::Create(temp_.Join(path).c_str());
    EXPECT_TRUE(player->IsFinished());
    EXPECT_FALSE(player->HasAudio() || player->HasVideo());
    EXPECT_FALSE(player->Update());
    // A restart has nothing to go back to and must not make the player look alive.
    player->Restart();
    EXPECT_TRUE(player->IsFinished());
  }
}

TEST_F(OggPlayerFile, PcmBeyondTheEndGivesTheRealCountAndSilence) {
  auto player = OggPlayer::Create(Make(Audio(0.5)).c_str());
  const uint32_t real = 2 * 2 * Sink::kSinkRate / 2;
  const uint32_t asked = 3 * real;
  const uint32_t got = player->FillAudio(asked);
  EXPECT_NEAR(double(got), double(real), 2 * 2 * 1024.0);  // the encoder's last block
  // The filler is not zero, so the silence past the real samples passes only if TakePcm writes it.
  std::vector<uint8_t> samples(asked, 0xAA);
  player->TakePcm(samples.data(), asked);
  for (uint32_t i = got; i < asked; ++i) ASSERT_EQ(samples[i], 0) << i;
  // The real part must not be all zeros, or the silence check above would prove nothing.
  EXPECT_NE(std::count(samples.begin(), samples.begin() + got, 0), got);
}

// Decodes the whole sound track of a file: what the sink must receive.
std::vector<int16_t> Reference(const std::string& path) {
  auto player = OggPlayer::Create(path.c_str());
  // 16 seconds at 4 bytes per stereo frame, well beyond the longest file used (3 s), so the count
  // returned is the whole track.
  const uint32_t asked = 16 * Sink::kSinkRate * 4;
  const uint32_t got = player->FillAudio(asked);
  std::vector<int16_t> samples(got / 2);
  player->TakePcm(reinterpret_cast<uint8_t*>(samples.data()), got);
  return samples;
}

TEST_F(OggPlayerFile, StreamDeliversEverySampleInOrderThenEnds) {
  // The stream's halves hold one second each: 0.5 s does not fill the first, 2.5 s ends inside a
  // half and 3.0 s ends exactly on a boundary.
  for (double seconds : {0.5, 2.5, 3.0}) {
    SCOPED_TRACE(seconds);
    const std::string path = Make(Audio(seconds));
    const std::vector<int16_t> want = Reference(path);
    (void)Sink::TakeRecording();
    auto player = OggPlayer::Create(path.c_str());
    ASSERT_TRUE(player->Update());  // starts the stream
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!player->IsFinished() && std::chrono::steady_clock::now() < deadline) {
      Sink::RenderMs(10);
      // Gives the feeder real time to refill a half while the other plays; an underrun would put
      // silence between the samples and break the comparison.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(player->IsFinished());
    // Renders past the end, so that the recording also shows that nothing but silence follows the
    // last sample.
    Sink::RenderMs(100);
    const std::vector<int16_t> got = Sink::TakeRecording();
    // The sink ran silent until the feeder queued the first half: align on the first sound.
    auto firstSound = [](const std::vector<int16_t>& samples) {
      return size_t(std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }) - samples.begin());
    };
    const size_t lead = firstSound(want);
    ASSERT_GE(firstSound(got), lead);
    // The track may itself begin with zeros, which must not count as the sink's silence: with 3 of
    // them and the first recorded sound at 103, the track starts at 100. The check before keeps
    // this unsigned subtraction from wrapping.
    const size_t start = firstSound(got) - lead;
    ASSERT_GE(got.size(), start + want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin() + ptrdiff_t(start)));
    EXPECT_TRUE(std::all_of(got.begin() + ptrdiff_t(start + want.size()), got.end(), [](int16_t s) { return s == 0; }));
  }
}

TEST_F(OggPlayerFile, StoppedStreamEndsItsFeederAtOnce) {
  auto player = OggPlayer::Create(Make(Audio(3)).c_str());
  ASSERT_TRUE(player->Update());
  Sink::RenderMs(50);
  // Runs on another thread so that the wait can be timed. Nearly three seconds of sound are left
  // and the test renders no more, so Stop itself has to wake the feeder, which the deletion then
  // joins.
  auto done = std::async(std::launch::async, [&] {
    player->Stop();
    EXPECT_TRUE(player->IsFinished());
    player.reset();
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST_F(OggPlayerFile, LoopingPlayerWithAudioRestartsAtTheNextUpdate) {
  MediaFixture::MediaSpec spec = Audio(1.0);
  spec.width = 32;
  spec.height = 16;
  auto player = OggPlayer::Create(Make(spec).c_str());
  player->loop = true;
  ASSERT_TRUE(player->Update());
  // The feeder advances the video by the clock: past its end, the restart waits for Update.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool restarted = false;
  uint32_t highest = 0;
  while (!restarted && std::chrono::steady_clock::now() < deadline) {
    clock_.AdvanceMs(20);
    Sink::RenderMs(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    (void)player->Update();
    const uint32_t frame = Frame(*player);
    highest = std::max(highest, frame);
    // A late frame (20 or more of 25) followed by an early one can only come from a restart; the
    // margin below 5 allows for frames that pass between two looks.
    restarted = highest >= 20 && frame < 5;
  }
  EXPECT_TRUE(restarted);
  EXPECT_FALSE(player->IsFinished());
}

TEST_F(OggPlayerFile, FrontBufferChangesOnlyAtAnUpdate) {
  MediaFixture::MediaSpec spec = Audio(2.0);
  spec.width = 64;
  spec.height = 32;
  auto player = OggPlayer::Create(Make(spec).c_str());
  ASSERT_TRUE(player->Update());
  const uint8_t* pixels = player->GetPixels();
  const std::vector<uint8_t> before(pixels, pixels + 64 * 32 * 4);
  // The feeder converts frames meanwhile; the page keeps reading what it was given.
  for (int i = 0; i < 20; ++i) {
    clock_.AdvanceMs(40);
    Sink::RenderMs(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Asks for the pixels again each time, so that both an overwritten buffer and an exchanged one
    // would be noticed.
    ASSERT_TRUE(std::equal(before.begin(), before.end(), player->GetPixels()));
  }
  // The feeder has converted later frames by now (it wakes every 20 ms); an update shows one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Frame(*player) == 0 && std::chrono::steady_clock::now() < deadline) {
    clock_.AdvanceMs(40);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    (void)player->Update();
  }
  EXPECT_GT(Frame(*player), 0u);
}

}  // namespace
}  // namespace Corvanta::Frontend
