// The channels on SDL's audio device: the dummy driver (the device's own thread running the
// callbacks) and the disk driver, whose file holds what the mixer really produced.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Corvanta/Platform/Sound/Channel.h"
#include "Corvanta/Platform/Sound/Test/SoundTesting.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Platform::Sound {
namespace {

class SoundDevice : public ::testing::Test {
 protected:
  void SetUp() override { Testing::ShutOutput(); }
  void TearDown() override {
    Testing::ShutOutput();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

struct Loop {
  std::vector<int16_t> samples = std::vector<int16_t>(960, 100);
  std::atomic<int> calls{0};
};

void LoopCallback(Channel* channel) {
  auto* loop = static_cast<Loop*>(ChannelOwner(channel));
  loop->calls.fetch_add(1);
  BufferHeader header{loop->samples.data(), 480, 2, 48000, SampleFormat::kSigned16};
  if (QueueBuffer(channel, header)) (void)QueueCallback(channel);
}

TEST_F(SoundDevice, DummyDeviceRunsCallbacksOnItsThreadUntilTheChannelCloses) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(IsAvailable()) << UnavailableReason();
  EXPECT_STREQ(UnavailableReason(), "");
  Loop loop;
  Channel* channel = OpenChannel(LoopCallback, &loop);
  ASSERT_NE(channel, nullptr);
  LoopCallback(channel);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (loop.calls.load() < 5 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(loop.calls.load(), 5);
  EXPECT_TRUE(IsBusy(channel));
  CloseChannel(channel);
  const int calls = loop.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(loop.calls.load(), calls);
}

// Waits (real time, generously) for the condition; false when it never came.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Plays {
  std::vector<int16_t> samples = std::vector<int16_t>(960, 100);
  std::atomic<int> calls{0};
  static void Count(Channel* channel) { static_cast<Plays*>(ChannelOwner(channel))->calls.fetch_add(1); }
  bool Queue(Channel* channel) {
    return QueueBuffer(channel, {samples.data(), 480, 2, 48000, SampleFormat::kSigned16}) && QueueCallback(channel);
  }
};

// The device closes while nothing sounds and opens again at the next command, on every side of
// the keeper's stop: with no hold, a play that follows the last one's callback at once often finds
// the device stopping.
TEST_F(SoundDevice, DummyDeviceStopsWhileNothingSoundsAndNoCallbackIsLostAcrossItsRestarts) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(IsAvailable()) << UnavailableReason();
  Testing::SetIdleHoldMs(0);
  Plays plays;
  Channel* channel = OpenChannel(Plays::Count, &plays);
  ASSERT_NE(channel, nullptr);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    if (round % 2 == 0) {
      ASSERT_TRUE(WaitFor([] { return !Testing::OutputRuns(); }));
    }
    ASSERT_TRUE(plays.Queue(channel));
    ASSERT_TRUE(WaitFor([&] { return plays.calls.load() == round + 1 && !IsBusy(channel); }));
  }
  EXPECT_TRUE(WaitFor([] { return !Testing::OutputRuns(); }));
  EXPECT_EQ(plays.calls.load(), 40);
  CloseChannel(channel);
}

// A device that cannot be opened again: the keeper plays the channels into nothing at the
// device's pace, so that their callbacks still run and they stop being busy; it stops as the device
// would, and the device comes back at a later play.
TEST_F(SoundDevice, ADeviceThatCannotReopenStillEndsEveryPlay) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(IsAvailable()) << UnavailableReason();
  Testing::SetIdleHoldMs(0);
  Plays plays;
  Channel* channel = OpenChannel(Plays::Count, &plays);
  ASSERT_TRUE(WaitFor([] { return !Testing::OutputRuns(); }));
  Testing::RefuseDeviceReopens(true);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(plays.Queue(channel));
    ASSERT_TRUE(WaitFor([&] { return plays.calls.load() == round + 1 && !IsBusy(channel); }));
    ASSERT_TRUE(WaitFor([] { return !Testing::OutputRuns(); }));
  }
  Testing::RefuseDeviceReopens(false);
  Testing::SetIdleHoldMs(60000);
  ASSERT_TRUE(plays.Queue(channel));
  EXPECT_TRUE(WaitFor([] { return Testing::OutputRuns(); }));
  EXPECT_TRUE(WaitFor([&] { return plays.calls.load() == 4; }));
  CloseChannel(channel);
}

TEST_F(SoundDevice, WithoutADeviceNothingOpensAndTheReasonIsKept) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(IsAvailable());
  EXPECT_STRNE(UnavailableReason(), "");
  EXPECT_EQ(OpenChannel(nullptr, nullptr), nullptr);
}

TEST_F(SoundDevice, DiskDriverRecordsTheMixedTone) {
  Corvanta::Test::TempDir temp;
  const std::string file = temp.Join("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);  // write as fast as the mixer goes
  ASSERT_TRUE(IsAvailable()) << UnavailableReason();
  const uint32_t rate = Testing::OutputRate(), channels = Testing::OutputChannels();
  ASSERT_GT(rate, 0u);
  ASSERT_GT(channels, 0u);
  // One second of 1 kHz at 44.1 kHz mono, played at half gain.
  std::vector<int16_t> tone(44100);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(std::lround(20000 * std::sin(2 * M_PI * 1000 * double(i) / 44100)));
  Channel* channel = OpenChannel(nullptr, nullptr);
  ASSERT_NE(channel, nullptr);
  SetVolume(channel, kUnityGain / 2, kUnityGain / 2);
  ASSERT_TRUE(QueueBuffer(channel, {tone.data(), uint32_t(tone.size()), 1, 44100, SampleFormat::kSigned16}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (IsBusy(channel) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(IsBusy(channel));
  CloseChannel(channel);
  Testing::ShutOutput();

  const std::string bytes = Corvanta::Test::TempDir::ReadFile(file);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  // The first channel of every frame; count the crossings and the peak where it sounds.
  int crossings = 0, peak = 0;
  size_t first = 0, last = 0;
  for (size_t frame = 1; frame < samples.size() / channels; ++frame) {
    const int16_t now = samples[frame * channels], before = samples[(frame - 1) * channels];
    if (std::abs(int(now)) > 2000) {
      if (!first) first = frame;
      last = frame;
    }
    if (first && (before < 0) != (now < 0)) ++crossings;
    peak = std::max(peak, std::abs(int(now)));
  }
  ASSERT_GT(last, first);
  const double seconds = double(last - first) / rate;
  EXPECT_NEAR(seconds, 1.0, 0.01);
  EXPECT_NEAR(crossings / 2.0 / seconds, 1000, 10);
  EXPECT_NEAR(peak, 10000, 300);
}

}  // namespace
}  // namespace Corvanta::Platform::Sound
