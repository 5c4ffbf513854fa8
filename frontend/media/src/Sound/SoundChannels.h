// The sound system's channels: sound channels whose owner changes when an idle one is handed to a
// new play. At most kMaxChannels are open; every one stays open until SoundCloseAllChannels.
#pragma once
#include <cstdint>

#include "Corvanta/Platform/Sound/Channel.h"

namespace Corvanta::Frontend::Internal {

constexpr uint32_t kMaxChannels = 32;

// A channel's gain for a volume of 0 to 100: trunc(volume × 2.56), 0x100 for 100.
inline uint32_t SoundGain(uint32_t volume) { return uint32_t(volume * 2.56); }

struct SoundChannel;
// Runs on the device's thread with the channel's owner; never waits.
using SoundChannelCallback = void (*)(void* owner);

// An idle channel that nobody keeps, or a new one; null when none can be had (no device, or all
// kMaxChannels are kept or still playing). Any thread.
[[nodiscard]] SoundChannel* SoundAcquireChannel(void* owner, SoundChannelCallback callback);
// Gives the channel up (what it plays goes on): from now on its callbacks no longer reach the
// owner, and once this returns none of them runs. Not from a callback.
void SoundReleaseChannel(SoundChannel* channel);
// A buffer, and with withCallback the callback behind it (only when the buffer was queued).
bool SoundQueueBuffer(SoundChannel* channel, const Platform::Sound::BufferHeader& header, bool withCallback);
// Gains of each side, Platform::Sound::kUnityGain being unity.
void SoundSetChannelVolume(SoundChannel* channel, uint32_t leftGain, uint32_t rightGain);
// Quiet, then Flush when the first succeeded.
void SoundStopChannel(SoundChannel* channel);
bool SoundChannelBusy(SoundChannel* channel);
// Closes every channel; their owners must be gone. Shutdown.
void SoundCloseAllChannels();
// How many channels are open (tests).
uint32_t SoundOpenChannelCount();

}  // namespace Corvanta::Frontend::Internal
