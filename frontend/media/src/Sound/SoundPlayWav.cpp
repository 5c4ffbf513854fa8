// The WAV plays: a one-shot is one buffer on a channel; a play that loops, waits or fades runs
// on a play thread of its own.
#include <cstring>

#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Thread.h"
#include "Sound/SoundChannels.h"
#include "Sound/SoundInstance.h"
#include "Sound/SoundInternal.h"

namespace Corvanta::Frontend::Internal {
namespace {

constexpr uint32_t kReplayPolls = 10;
constexpr uint32_t kPollMs = 10;

// Under SoundState::lock. The file cache may be read from any thread (the disc-swap sound comes
// from the install thread).
WavRecord* SoundGetWavRecord(SoundState& state, const char* path) {
  WavRecord* record = nullptr;
  if (state.wavRecords.Find(path, &record)) return record;
  const FileRecord* file = ResourceCache::FindOrLoadFile(path);
  std::unique_ptr<WavRecord> parsed = file->size ? ParseWav(file->data(), file->size) : nullptr;
  record = parsed.get();
  if (parsed) state.wavStore.push_back(std::move(parsed));
  (void)state.wavRecords.Insert(path, record);
  return record;
}

// Only a started instance: one that got no channel gives its slot to the next play, and plays
// without a channel of their own would be silent.
WAVInstanceData* SoundFindWavInstance(SoundState& state, const WavRecord* record) {
  for (SoundInstanceData* instance : state.instances)
    if (instance && instance->kind == SoundInstanceData::kWav && instance->started.load() &&
        static_cast<WAVInstanceData*>(instance)->record == record)
      return static_cast<WAVInstanceData*>(instance);
  return nullptr;
}

void SoundLoopCallback(void* owner) {
  auto* instance = static_cast<WAVInstanceData*>(owner);
  if (instance->loop.load() && instance->active.load())
    (void)SoundQueueBuffer(instance->channel, instance->record->header, true);
}

uintptr_t SoundWavPlayThread(uintptr_t argument) {
  auto& instance = *reinterpret_cast<WAVInstanceData*>(argument);
  instance.hasStopEvent.store(true);
  instance.lastVolume = -1;
  if (!instance.Wait(instance.fadeInDelay, false)) {
    instance.SetVolume(uint8_t(instance.startVolume));
    instance.lastVolume = instance.startVolume;
    (void)SoundQueueBuffer(instance.channel, instance.record->header, instance.loop.load());
    if (instance.fadeInDuration > 0) instance.Fade(instance.startVolume, instance.volume, instance.fadeInDuration, false);
    if (instance.loop.load()) {
      while (!instance.WaitPoll(60000)) {  // the loop callback keeps the sound going
      }
    } else {
      while (SoundChannelBusy(instance.channel) && instance.active.load() && !instance.WaitPoll(kPollMs)) {
      }
    }
  }
  if (!instance.Wait(instance.fadeOutDelay, true) && instance.fadeOutDuration > 0)
    instance.Fade(instance.volume, instance.endVolume, instance.fadeOutDuration, true);
  SoundStopChannel(instance.channel);
  instance.hasStopEvent.store(false);
  instance.active.store(false);
  return 0;
}

void PlayOneShot(SoundChannel* channel, WAVInstanceData& instance, int32_t volume) {
  const uint8_t value = uint8_t(volume < 0 ? 0 : volume > 255 ? 255 : volume);
  instance.left.store(value);
  instance.right.store(value);
  SoundSendWavVolume(channel, value, value);
  (void)SoundQueueBuffer(channel, instance.record->header, false);
}

}  // namespace

void SoundPlayWav(const char* path, bool loop, int32_t fadeInDelay, int32_t fadeInDuration, int32_t fadeOutDelay,
                  int32_t fadeOutDuration, int32_t startVolume, int32_t volume, int32_t endVolume) {
  const std::string posix = Installer::PathToPosix(path);
  const bool threaded = fadeInDelay || fadeInDuration || fadeOutDelay || fadeOutDuration || loop;
  SoundState& state = TheSoundState();
  std::unique_lock<std::mutex> hold(state.lock);
  SoundPlayScope scope(state);
  if (!scope.Open()) return;
  WavRecord* record = SoundGetWavRecord(state, posix.c_str());
  if (!record) return;
  WAVInstanceData* instance = SoundFindWavInstance(state, record);
  if (!instance) {
    const int32_t slot = SoundChooseSlot(state);
    if (slot < 0) return;
    instance = new WAVInstanceData(record);
    state.instances[size_t(slot)] = instance;
    instance->active.store(true);
    // The loop callback does nothing for a play that does not loop; so one channel serves both.
    instance->channel = SoundAcquireChannel(instance, SoundLoopCallback);
    if (!instance->channel) {
      instance->active.store(false);  // stays unstarted: its slot is free for the next play
      return;
    }
    instance->started.store(true);
    if (!threaded) {
      PlayOneShot(instance->channel, *instance, volume);
      instance->active.store(false);
      return;
    }
  } else {
    if (threaded && instance->active.load()) return;  // it is playing
    hold.unlock();
    // Started instances live until shutdown, which waits for this play: no lock needed.
    if (!instance->active.load()) {
      bool idle = !SoundChannelBusy(instance->channel);
      for (uint32_t poll = 1; poll < kReplayPolls && !idle; ++poll) {
        Thread::SleepMs(kPollMs);
        idle = !SoundChannelBusy(instance->channel);
      }
      if (!idle) return;
    }
    if (!threaded) {
      SoundChannel* channel = SoundAcquireChannel(nullptr, nullptr);
      if (!channel) return;
      PlayOneShot(channel, *instance, volume);
      SoundReleaseChannel(channel);  // handed on once it has played out
      return;
    }
    hold.lock();
    bool idle = false;
    if (!scope.Open() || !instance->active.compare_exchange_strong(idle, true)) return;
  }
  instance->loop.store(loop);
  instance->fadeInDelay = fadeInDelay;
  instance->fadeInDuration = fadeInDuration;
  instance->fadeOutDelay = fadeOutDelay;
  instance->fadeOutDuration = fadeOutDuration;
  instance->startVolume = SoundStoredVolume(startVolume);
  instance->volume = SoundStoredVolume(volume);
  instance->endVolume = SoundStoredVolume(endVolume);
  instance->ResetRequests();
  hold.unlock();
  instance->JoinPlay();  // the last play's thread has ended: it cleared active
  (void)instance->StartPlay(SoundWavPlayThread);
}

void SoundStopWav(const char* path) {
  const std::string posix = Installer::PathToPosix(path);
  SoundState& state = TheSoundState();
  std::lock_guard<std::mutex> hold(state.lock);
  WavRecord* record = nullptr;
  if (!state.wavRecords.Find(posix.c_str(), &record) || !record) return;
  WAVInstanceData* instance = SoundFindWavInstance(state, record);
  if (!instance) return;
  if (!instance->loop.load()) SoundStopChannel(instance->channel);
  if (instance->active.load()) instance->RequestStop();
}

}  // namespace Corvanta::Frontend::Internal
