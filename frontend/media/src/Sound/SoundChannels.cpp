#include "Sound/SoundChannels.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Corvanta::Frontend::Internal {

struct SoundChannel {
  Platform::Sound::Channel* channel = nullptr;
  std::atomic<void*> owner{nullptr};
  std::atomic<SoundChannelCallback> callback{nullptr};
  std::atomic<bool> inCallback{false};
  bool kept = false;  // under the list's lock
};

namespace {

struct Channels {
  std::mutex lock;
  std::vector<SoundChannel*> list;
};

// Never destroyed: the device's thread reaches the channels until the process ends, after the
// static objects have gone.
Channels& TheChannels() {
  static Channels* channels = new Channels;
  return *channels;
}

// The device's callback: reaches the owner of the moment, if any. The flag and the owner are
// sequentially consistent, so that a release either sees the flag or is seen here.
void Trampoline(Platform::Sound::Channel* platformChannel) {
  auto* channel = static_cast<SoundChannel*>(Platform::Sound::ChannelOwner(platformChannel));
  channel->inCallback.store(true);
  void* owner = channel->owner.load();
  SoundChannelCallback callback = channel->callback.load();
  if (owner && callback) callback(owner);
  channel->inCallback.store(false);
}

}  // namespace

SoundChannel* SoundAcquireChannel(void* owner, SoundChannelCallback callback) {
  Channels& channels = TheChannels();
  std::lock_guard<std::mutex> hold(channels.lock);
  SoundChannel* chosen = nullptr;
  // The newest first: an idle channel that nobody keeps and that plays nothing more.
  for (auto it = channels.list.rbegin(); it != channels.list.rend() && !chosen; ++it)
    if (!(*it)->kept && !Platform::Sound::IsBusy((*it)->channel)) chosen = *it;
  if (!chosen) {
    if (channels.list.size() >= kMaxChannels) return nullptr;
    auto made = std::make_unique<SoundChannel>();
    made->channel = Platform::Sound::OpenChannel(Trampoline, made.get());
    if (!made->channel) return nullptr;
    chosen = made.release();
    channels.list.push_back(chosen);
  }
  chosen->kept = true;
  Platform::Sound::SetVolume(chosen->channel, Platform::Sound::kUnityGain, Platform::Sound::kUnityGain);
  chosen->callback.store(callback);
  chosen->owner.store(owner);
  return chosen;
}

void SoundReleaseChannel(SoundChannel* channel) {
  if (!channel) return;
  channel->owner.store(nullptr);
  while (channel->inCallback.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Channels& channels = TheChannels();
  std::lock_guard<std::mutex> hold(channels.lock);
  channel->kept = false;
}

bool SoundQueueBuffer(SoundChannel* channel, const Platform::Sound::BufferHeader& header, bool withCallback) {
  if (!channel || !Platform::Sound::QueueBuffer(channel->channel, header)) return false;
  if (withCallback) (void)Platform::Sound::QueueCallback(channel->channel);  // fails only without a channel
  return true;
}

void SoundSetChannelVolume(SoundChannel* channel, uint32_t leftGain, uint32_t rightGain) {
  if (channel) Platform::Sound::SetVolume(channel->channel, leftGain, rightGain);
}

void SoundStopChannel(SoundChannel* channel) {
  if (channel && Platform::Sound::Quiet(channel->channel)) Platform::Sound::Flush(channel->channel);
}

bool SoundChannelBusy(SoundChannel* channel) { return channel && Platform::Sound::IsBusy(channel->channel); }

void SoundCloseAllChannels() {
  Channels& channels = TheChannels();
  std::lock_guard<std::mutex> hold(channels.lock);
  for (auto it = channels.list.rbegin(); it != channels.list.rend(); ++it) {
    Platform::Sound::CloseChannel((*it)->channel);
    delete *it;
  }
  channels.list.clear();
}

uint32_t SoundOpenChannelCount() {
  Channels& channels = TheChannels();
  std::lock_guard<std::mutex> hold(channels.lock);
  return uint32_t(channels.list.size());
}

}  // namespace Corvanta::Frontend::Internal
