// SoundShutdown: every play ends at once (its waits end with it), then every instance, every
// stream and every channel goes.
#include <vector>

#include "Corvanta/Frontend/Media/Sound.h"
#include "Corvanta/Thread.h"
#include "Sound/SoundChannels.h"
#include "Sound/SoundInstance.h"
#include "Sound/SoundStream.h"

namespace Corvanta::Frontend {

void SoundShutdown() {
  Internal::SoundState& state = Internal::TheSoundState();
  std::vector<Internal::SoundInstanceData*> instances;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    state.closing = true;
    for (Internal::SoundInstanceData*& slot : state.instances) {
      if (!slot) continue;
      slot->loop.store(false);
      if (slot->kind == Internal::SoundInstanceData::kOgg) {
        if (auto& player = static_cast<Internal::OGGInstanceData*>(slot)->player) player->loop.store(false);
      } else {
        Internal::SoundStopChannel(static_cast<Internal::WAVInstanceData*>(slot)->channel);
      }
      slot->RequestAbort();
      instances.push_back(slot);
      slot = nullptr;
    }
    state.oggPlayers.Clear();
    state.wavRecords.Clear();  // the records stay: nothing plays them any more
  }
  // Without the lock: an ending play thread takes it. A play that was under way (a replay's polls,
  // the disc-swap sound of the install thread) returns first; what it started is aborted.
  while (state.plays.load()) Thread::SleepMs(1);
  for (Internal::SoundInstanceData* instance : instances) instance->JoinPlay();
  for (Internal::SoundInstanceData* instance : instances) {
    if (instance->kind == Internal::SoundInstanceData::kOgg) {
      auto& player = static_cast<Internal::OGGInstanceData*>(instance)->player;
      if (player && !player->IsFinished()) player->Stop();
    } else {
      Internal::SoundReleaseChannel(static_cast<Internal::WAVInstanceData*>(instance)->channel);
    }
    delete instance;  // an Ogg instance's player, with its stream and feeder thread
  }
  // The movies' streams: their players belong to their pictures and outlive the channels.
  SoundStream::EndAll();
  Internal::SoundCloseAllChannels();
  std::lock_guard<std::mutex> hold(state.lock);
  state.closing = false;  // a later play starts afresh
}

}  // namespace Corvanta::Frontend
