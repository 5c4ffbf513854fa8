// The channels on the recording sink: queues, conversion, gains, Quiet, Flush, busy, callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Corvanta/Platform/Sound/Channel.h"
#include "Corvanta/Platform/Sound/Test/SoundTesting.h"

namespace Corvanta::Platform::Sound {
namespace {

// Queues commands on channels, renders a chosen number of frames on the recording sink and
// compares the recorded samples with worked-out ones. Queueing alone plays nothing: the mixer
// applies the commands, converts and sums the samples and runs the callbacks while a test renders,
// so a test decides exactly where a block ends. Taking the recording also empties it, which lets
// the cases of one test index their samples from zero. The output is a single shared object, so
// the fixture puts the sink in before each test and shuts it afterwards.
class SoundChannel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Testing::UseRecordingSink()); }
  void TearDown() override { Testing::ShutOutput(); }
};

// Stereo 48 kHz frames counting up from start, so that order and gaps show.
std::vector<int16_t> Ramp(int16_t start, uint32_t frames) {
  std::vector<int16_t> samples;
  for (uint32_t i = 0; i < frames; ++i) {
    samples.push_back(int16_t(start + i));
    // The right side is the left negated, so swapped or merged sides show too: Ramp(1, 2) gives 1,
    // -1, 2, -2.
    samples.push_back(int16_t(-(start + int32_t(i))));
  }
  return samples;
}

// The header points into the vector and copies nothing, so the vector has to outlive its use and
// must not be resized meanwhile. Two values make a frame: 1400 values are 700 frames. The rate is
// the sink's own, so the samples come out unchanged and can be compared exactly.
BufferHeader Header(const std::vector<int16_t>& samples) {
  BufferHeader header;
  header.samples = samples.data();
  header.frames = uint32_t(samples.size() / 2);
  header.channels = 2;
  header.rate = Testing::kSinkRate;
  return header;
}

TEST_F(SoundChannel, BuffersPlayInOrderWithoutGapsThenSilence) {
  Channel* channel = OpenChannel(nullptr, nullptr);
  ASSERT_NE(channel, nullptr);
  const std::vector<int16_t> first = Ramp(1, 700), second = Ramp(701, 1300);
  ASSERT_TRUE(QueueBuffer(channel, Header(first)));
  ASSERT_TRUE(QueueBuffer(channel, Header(second)));
  EXPECT_TRUE(IsBusy(channel));
  Testing::RenderFrames(2500);
  std::vector<int16_t> got = Testing::TakeRecording();
  ASSERT_EQ(got.size(), 5000u);
  // The second ramp starts at 701, right after the first one's last 700, so together they equal
  // one ramp of 2000 frames. The other 500 of the 2500 rendered frames are the 1000 zeros added
  // here.
  std::vector<int16_t> want = Ramp(1, 2000);
  want.resize(5000, 0);
  EXPECT_EQ(got, want);
  EXPECT_FALSE(IsBusy(channel));
  CloseChannel(channel);
}

TEST_F(SoundChannel, GainsScaleEachSideAndChannelsAddUp) {
  struct Case {
    const char* name;
    uint32_t left, right;
    // Sums of both channels. The mixer multiplies by the gain and shifts right by 8, so half gain
    // makes 500 of each 1000, and the two channels add up to 1000.
    int16_t wantLeft, wantRight;
  } cases[] = {
      {"unity", kUnityGain, kUnityGain, 2000, -2000},
      {"half and none", kUnityGain / 2, 0, 1000, 0},
      {"double", 2 * kUnityGain, 2 * kUnityGain, 4000, -4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Channel* a = OpenChannel(nullptr, nullptr);
    Channel* b = OpenChannel(nullptr, nullptr);
    ASSERT_TRUE(a && b);
    std::vector<int16_t> tone;
    for (int i = 0; i < 100; ++i) tone.insert(tone.end(), {1000, -1000});
    SetVolume(a, c.left, c.right);
    SetVolume(b, c.left, c.right);
    ASSERT_TRUE(QueueBuffer(a, Header(tone)));
    ASSERT_TRUE(QueueBuffer(b, Header(tone)));
    Testing::RenderFrames(100);
    std::vector<int16_t> got = Testing::TakeRecording();
    ASSERT_EQ(got.size(), 200u);
    // Values 50 and 51 are the left and right of frame 25, well inside the 100-frame tone.
    EXPECT_EQ(got[50], c.wantLeft);
    EXPECT_EQ(got[51], c.wantRight);
    CloseChannel(a);
    CloseChannel(b);
  }
}

TEST_F(SoundChannel, MixClampsInsteadOfWrapping) {
  std::vector<int16_t> loud(200, 30000);
  Channel* a = OpenChannel(nullptr, nullptr);
  Channel* b = OpenChannel(nullptr, nullptr);
  ASSERT_TRUE(QueueBuffer(a, Header(loud)));
  ASSERT_TRUE(QueueBuffer(b, Header(loud)));
  Testing::RenderFrames(100);
  std::vector<int16_t> got = Testing::TakeRecording();
  // The sum is 60000, kept in 32 bits until the clamp; cut to 16 bits it would wrap to -5536.
  EXPECT_EQ(got[10], 32767);
  CloseChannel(a);
  CloseChannel(b);
}

TEST_F(SoundChannel, ConvertsRateChannelsAndEightBitSamples) {
  // One second of a 441 Hz tone, mono, 8-bit at 22050 Hz: one second at 48 kHz stereo, in tune.
  std::vector<uint8_t> samples(22050);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = uint8_t(128 + std::lround(100 * std::sin(2 * M_PI * 441 * double(i) / 22050)));
  BufferHeader header;
  header.samples = samples.data();
  header.frames = uint32_t(samples.size());
  header.channels = 1;
  header.rate = 22050;
  header.format = SampleFormat::kUnsigned8;
  Channel* channel = OpenChannel(nullptr, nullptr);
  ASSERT_TRUE(QueueBuffer(channel, header));
  Testing::RenderMs(1500);
  std::vector<int16_t> got = Testing::TakeRecording();
  int crossings = 0, peak = 0, lastSoundFrame = 0;
  for (size_t frame = 1; frame < got.size() / 2; ++frame) {
    // A mono source has to reach both sides equally, which also lets the checks below read the
    // left side alone.
    EXPECT_EQ(got[2 * frame], got[2 * frame + 1]) << frame;
    if ((got[2 * frame - 2] < 0) != (got[2 * frame] < 0)) ++crossings;
    peak = std::max(peak, std::abs(int(got[2 * frame])));
    if (std::abs(int(got[2 * frame])) > 1000) lastSoundFrame = int(frame);
  }
  // A sine changes sign twice a period, so one second at 441 Hz gives 882 crossings; a wrong rate
  // would change the count.
  EXPECT_NEAR(crossings, 2 * 441, 6);
  EXPECT_NEAR(peak, 100 * 256, 900);  // 8-bit steps of 256
  // Checks the tail: the end of the tone comes out only if the converter is drained of what it
  // holds back. Rendering 1500 ms leaves room to notice a tone that runs too long.
  EXPECT_NEAR(lastSoundFrame, 48000, 100);
  CloseChannel(channel);
}

struct Chain {
  std::vector<int16_t> samples = Ramp(1, 480);
  std::atomic<int> calls{0};
  // Counts the last call too, which queues nothing.
  int maxCalls = 3;
};

// Runs inside the mix, with the mix lock held. What it queues is picked up on the mixer's next
// turn through its loop, within the same block, so no gap opens between buffers.
void ChainCallback(Channel* channel) {
  auto* chain = static_cast<Chain*>(ChannelOwner(channel));
  // fetch_add returns the count before this call, hence the + 1. With maxCalls at 3, calls 1 and 2
  // queue a buffer and call 3 stops, so with the test's own first buffer three are played.
  if (chain->calls.fetch_add(1) + 1 >= chain->maxCalls) return;
  (void)QueueBuffer(channel, Header(chain->samples));
  (void)QueueCallback(channel);
}

TEST_F(SoundChannel, CallbacksQueueTheNextBufferSeamlessly) {
  Chain chain;
  Channel* channel = OpenChannel(ChainCallback, &chain);
  ASSERT_TRUE(QueueBuffer(channel, Header(chain.samples)));
  ASSERT_TRUE(QueueCallback(channel));
  Testing::RenderFrames(480 * 4);
  EXPECT_EQ(chain.calls.load(), 3);
  std::vector<int16_t> got = Testing::TakeRecording();
  std::vector<int16_t> want;
  for (int i = 0; i < 3; ++i) want.insert(want.end(), chain.samples.begin(), chain.samples.end());
  want.resize(480 * 4 * 2, 0);
  EXPECT_EQ(got, want);
  CloseChannel(channel);
}

TEST_F(SoundChannel, QuietStopsThePlayingBufferAndFlushDropsTheQueue) {
  int calls = 0;
  auto count = [](Channel* channel) { ++*static_cast<int*>(ChannelOwner(channel)); };
  const std::vector<int16_t> first = Ramp(1, 1000), second = Ramp(2001, 1000);
  struct Case {
    const char* name;
    bool quiet, flush;
    // After 100 frames the first ramp would go on at 101. Quiet skips to the second ramp's 2001,
    // Flush lets the first play on, and both together leave silence.
    int16_t wantAfter;  // the left sample just after the stop
    // The callback stands in the queue behind the second buffer, so Flush drops it while Quiet
    // alone leaves it to run.
    int wantCalls;
  } cases[] = {
      {"quiet", true, false, 2001, 1},
      {"flush", false, true, 101, 0},
      {"quiet and flush", true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls = 0;
    Channel* channel = OpenChannel(count, &calls);
    ASSERT_TRUE(QueueBuffer(channel, Header(first)));
    ASSERT_TRUE(QueueBuffer(channel, Header(second)));
    ASSERT_TRUE(QueueCallback(channel));
    Testing::RenderFrames(100);
    // The first block has already handed all 1000 frames to the converter, so stopping the sound
    // means discarding the converter, not just the buffer.
    if (c.quiet) Quiet(channel);
    if (c.flush) Flush(channel);
    EXPECT_TRUE(IsBusy(channel));  // until the output's next block
    Testing::RenderFrames(1);
    std::vector<int16_t> got = Testing::TakeRecording();
    ASSERT_EQ(got.size(), 202u);
    EXPECT_EQ(got[200], c.wantAfter);
    Testing::RenderFrames(2000);
    EXPECT_EQ(calls, c.wantCalls);
    EXPECT_FALSE(IsBusy(channel));
    (void)Testing::TakeRecording();
    CloseChannel(channel);
  }
}

TEST_F(SoundChannel, RefusesBuffersThatCannotBePlayed) {
  const std::vector<int16_t> samples = Ramp(1, 10);
  Channel* channel = OpenChannel(nullptr, nullptr);
  struct Case {
    const char* name;
    BufferHeader header;
  } cases[] = {
      {"no samples", {nullptr, 10, 2, 48000, SampleFormat::kSigned16}},
      {"no frames", {samples.data(), 0, 2, 48000, SampleFormat::kSigned16}},
      {"no channels", {samples.data(), 10, 0, 48000, SampleFormat::kSigned16}},
      {"nine channels", {samples.data(), 1, 9, 48000, SampleFormat::kSigned16}},
      {"rate too low", {samples.data(), 10, 2, 7999, SampleFormat::kSigned16}},
      {"rate too high", {samples.data(), 10, 2, 192001, SampleFormat::kSigned16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(QueueBuffer(channel, c.header));
    // A refused buffer must not be counted as pending, or the channel would stay busy for good.
    EXPECT_FALSE(IsBusy(channel));
  }
  EXPECT_FALSE(QueueBuffer(nullptr, Header(samples)));
  CloseChannel(channel);
}

TEST_F(SoundChannel, ClosedChannelIsNeverMixedAgain) {
  Chain chain;
  // High enough that the chain is still queueing when the channel is closed, so a later mix would
  // raise the count.
  chain.maxCalls = 1000000;
  Channel* channel = OpenChannel(ChainCallback, &chain);
  ASSERT_TRUE(QueueBuffer(channel, Header(chain.samples)));
  ASSERT_TRUE(QueueCallback(channel));
  Testing::RenderFrames(480 * 3);
  CloseChannel(channel);
  const int calls = chain.calls.load();
  (void)Testing::TakeRecording();
  Testing::RenderFrames(480 * 3);
  EXPECT_EQ(chain.calls.load(), calls);
  for (int16_t s : Testing::TakeRecording()) ASSERT_EQ(s, 0);
}

TEST_F(SoundChannel, TheOutputStopsOnceEveryChannelHasIdledForTheHoldAndAnyCommandStartsIt) {
  Testing::SetIdleHoldMs(100);  // 4800 frames
  int calls = 0;
  Channel* channel = OpenChannel([](Channel* c) { ++*static_cast<int*>(ChannelOwner(c)); }, &calls);
  ASSERT_NE(channel, nullptr);
  const std::vector<int16_t> ramp = Ramp(1, 1000);
  // Expects an idle count of zero, or one frame, on entry: 2400 frames are half of the 4800, the
  // next 2400 reach the hold. It renders 5800 frames in all.
  const auto stop = [&] {
    Testing::RenderFrames(2400);
    EXPECT_TRUE(Testing::OutputRuns());  // half the hold
    Testing::RenderFrames(2400);
    EXPECT_FALSE(Testing::OutputRuns());
    Testing::RenderFrames(1000);  // stopped: silence, nothing mixed
    EXPECT_FALSE(Testing::OutputRuns());
  };
  stop();
  (void)SetVolume(channel, kUnityGain, kUnityGain);  // no command: it stays stopped
  (void)OpenChannel(nullptr, nullptr);
  Testing::RenderFrames(10);
  EXPECT_FALSE(Testing::OutputRuns());

  // A buffer and its callback: played whole and in order, the stop only after the hold.
  ASSERT_TRUE(QueueBuffer(channel, Header(ramp)));
  ASSERT_TRUE(QueueCallback(channel));
  EXPECT_TRUE(Testing::OutputRuns());
  // Ends exactly with the ramp, so the converter is still there and the channel not yet idle. The
  // callback runs in the next block, which then counts towards the hold in full.
  Testing::RenderFrames(1000);
  stop();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(IsBusy(channel));
  // A stopped output still records silence: 5800 frames from the first stop and 10 after it, then
  // the ramp, then 5800 more.
  std::vector<int16_t> want(2 * (5800 + 10), 0);
  want.insert(want.end(), ramp.begin(), ramp.end());
  want.resize(want.size() + 2 * 5800, 0);
  EXPECT_EQ(Testing::TakeRecording(), want);

  struct Case {
    const char* name;
    bool (*command)(Channel*);
    // A running total: one call came before, the callback alone makes it 2, and the flush and the
    // quiet add none.
    int wantCalls;
  } cases[] = {
      {"a callback alone", QueueCallback, 2},
      {"a flush", Flush, 2},
      {"a quiet", Quiet, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.command(channel));
    // The push itself wakes the output, before anything is rendered.
    EXPECT_TRUE(Testing::OutputRuns());
    Testing::RenderFrames(1);
    EXPECT_EQ(calls, c.wantCalls);
    stop();
  }
  CloseChannel(channel);
}

}  // namespace
}  // namespace Corvanta::Platform::Sound
