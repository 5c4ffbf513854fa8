// The sound system's channels: at most 32, an idle one that nobody keeps handed to the next owner.
#include <gtest/gtest.h>

#include <vector>

#include "Corvanta/Platform/Sound/Test/SoundTesting.h"
#include "Sound/SoundChannels.h"

namespace Corvanta::Frontend::Internal {
namespace {

namespace Sink = Platform::Sound::Testing;

void Count(void* owner) { ++*static_cast<int*>(owner); }

TEST(SoundChannels, KeptOrPlayingChannelsAreNeverHandedOnAndAtMost32Open) {
  SoundCloseAllChannels();
  std::vector<int16_t> samples(2 * 4800, 100);
  const Platform::Sound::BufferHeader header{samples.data(), 4800, 2, Sink::kSinkRate,
                                             Platform::Sound::SampleFormat::kSigned16};
  int calls[kMaxChannels] = {};
  std::vector<SoundChannel*> kept;
  for (uint32_t i = 0; i < kMaxChannels; ++i) {
    SoundChannel* channel = SoundAcquireChannel(&calls[i], Count);
    ASSERT_NE(channel, nullptr);
    for (SoundChannel* other : kept) ASSERT_NE(channel, other);
    kept.push_back(channel);
  }
  EXPECT_EQ(SoundAcquireChannel(nullptr, nullptr), nullptr);  // all 32 kept
  // Given up while it still plays: not handed on until it has played out.
  ASSERT_TRUE(SoundQueueBuffer(kept[5], header, true));
  SoundReleaseChannel(kept[5]);
  EXPECT_EQ(SoundAcquireChannel(nullptr, nullptr), nullptr);
  Sink::RenderMs(200);
  EXPECT_EQ(calls[5], 0);  // its callback no longer reaches the owner that gave it up
  int newCalls = 0;
  SoundChannel* reused = SoundAcquireChannel(&newCalls, Count);
  EXPECT_EQ(reused, kept[5]);
  ASSERT_TRUE(SoundQueueBuffer(reused, header, true));
  Sink::RenderMs(200);
  EXPECT_EQ(newCalls, 1);
  EXPECT_EQ(SoundOpenChannelCount(), kMaxChannels);
  for (SoundChannel* channel : kept) SoundReleaseChannel(channel);
  SoundCloseAllChannels();
  EXPECT_EQ(SoundOpenChannelCount(), 0u);
}

}  // namespace
}  // namespace Corvanta::Frontend::Internal
