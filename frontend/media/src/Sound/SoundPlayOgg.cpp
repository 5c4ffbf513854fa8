// The Ogg plays: each on a play thread that drives its player, the only thread that does.
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Sound/SoundInstance.h"

namespace Corvanta::Frontend::Internal {
namespace {

constexpr uint32_t kPlayPollMs = 10;

OGGInstanceData* SoundFindOggInstance(SoundState& state, const OggPlayer* player) {
  for (SoundInstanceData* instance : state.instances)
    if (instance && instance->kind == SoundInstanceData::kOgg && static_cast<OGGInstanceData*>(instance)->player.get() == player)
      return static_cast<OGGInstanceData*>(instance);
  return nullptr;
}

OggPlayer* SoundCachedOggPlayer(SoundState& state, const char* path) {
  OggPlayer* player = nullptr;
  return state.oggPlayers.Find(path, &player) ? player : nullptr;
}

// Under SoundState::lock; only while the cache holds this instance's player.
void SoundForgetOggPlayer(SoundState& state, const OGGInstanceData& instance) {
  if (SoundCachedOggPlayer(state, instance.path.c_str()) == instance.player.get())
    (void)state.oggPlayers.Erase(instance.path.c_str());
}

uintptr_t SoundOggPlayThread(uintptr_t argument) {
  auto& instance = *reinterpret_cast<OGGInstanceData*>(argument);
  OggPlayer* player = instance.player.get();
  instance.hasStopEvent.store(true);
  instance.lastVolume = -1;
  if (!instance.Wait(instance.fadeInDelay, false)) {
    if (instance.fadeInDuration > 0) {
      instance.Fade(instance.startVolume, instance.volume, instance.fadeInDuration, false);
    } else {
      instance.SetVolume(uint8_t(instance.startVolume));
      instance.lastVolume = instance.startVolume;
    }
    while (player && !player->IsFinished()) {
      (void)player->Update();
      if (instance.WaitPoll(kPlayPollMs)) break;
    }
  }
  // An abort (shutdown, or a new play of the file) ends the play at once, its player kept cached.
  const bool aborted = instance.abortRequested.load();
  if (!aborted && !instance.Wait(instance.fadeOutDelay, true) && instance.fadeOutDuration > 0)
    instance.Fade(instance.volume, instance.endVolume, instance.fadeOutDuration, true);
  // A stopped play ends its sound too: the stream would feed on without anyone to stop it.
  if (!aborted && player && !player->IsFinished()) player->Stop();
  instance.hasStopEvent.store(false);
  SoundState& state = TheSoundState();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!aborted) SoundForgetOggPlayer(state, instance);
  instance.active.store(false);
  return 0;
}

}  // namespace

void SoundPlayOgg(const char* path, bool loop, int32_t fadeInDelay, int32_t fadeInDuration, int32_t fadeOutDelay,
                  int32_t fadeOutDuration, int32_t startVolume, int32_t volume, int32_t endVolume) {
  const std::string posix = Installer::PathToPosix(path);
  SoundState& state = TheSoundState();
  std::unique_lock<std::mutex> hold(state.lock);
  SoundPlayScope scope(state);
  OGGInstanceData* instance = nullptr;
  for (;;) {
    if (!scope.Open()) return;
    OggPlayer* player = SoundCachedOggPlayer(state, posix.c_str());
    instance = player ? SoundFindOggInstance(state, player) : nullptr;
    if (!instance) break;
    if (!player->IsFinished() && instance->loop.load()) return;
    if (!instance->active.load()) {
      if (player->IsFinished()) player->Restart();
      break;
    }
    // Its play thread still runs: it ends at once, and the new play starts once it has ended.
    instance->RequestAbort();
    hold.unlock();
    instance->JoinPlay();
    hold.lock();
  }
  if (!instance) {
    const int32_t slot = SoundChooseSlot(state);
    if (slot < 0) return;
    instance = new OGGInstanceData(OggPlayer::Create(posix.c_str()));
    state.instances[size_t(slot)] = instance;
    (void)state.oggPlayers.Insert(posix.c_str(), instance->player.get());
  }
  instance->path = posix;
  instance->player->loop.store(loop);
  instance->loop.store(loop);
  instance->started.store(true);
  instance->active.store(true);
  instance->fadeInDelay = fadeInDelay;
  instance->fadeInDuration = fadeInDuration;
  instance->fadeOutDelay = fadeOutDelay;
  instance->fadeOutDuration = fadeOutDuration;
  instance->startVolume = SoundStoredVolume(startVolume);
  instance->volume = SoundStoredVolume(volume);
  instance->endVolume = SoundStoredVolume(endVolume);
  instance->ResetRequests();
  hold.unlock();
  instance->JoinPlay();  // a play thread that ended by itself
  if (!instance->StartPlay(SoundOggPlayThread)) {
    hold.lock();
    SoundForgetOggPlayer(state, *instance);
  }
}

void SoundStopOgg(const char* path) {
  const std::string posix = Installer::PathToPosix(path);
  SoundState& state = TheSoundState();
  std::lock_guard<std::mutex> hold(state.lock);
  OggPlayer* player = SoundCachedOggPlayer(state, posix.c_str());
  OGGInstanceData* instance = player ? SoundFindOggInstance(state, player) : nullptr;
  if (!instance) return;
  if (instance->active.load()) {
    instance->RequestStop();
  } else {
    SoundForgetOggPlayer(state, *instance);
  }
}

}  // namespace Corvanta::Frontend::Internal
