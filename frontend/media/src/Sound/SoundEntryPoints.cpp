// The sound system's entry points but shutdown.
#include "Corvanta/Frontend/Media/Sound.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/String.h"
#include "Sound/SoundChannels.h"
#include "Sound/SoundInstance.h"
#include "Sound/SoundInternal.h"

namespace Corvanta::Frontend {
namespace {

// Routes requests to play or stop a file to the Ogg or WAV code by its extension, and turns all
// sound off and on. Two states are kept apart: soundMuted, which is in force now, and the user's
// choice, held by the host if there is one and otherwise in ownSoundOff. SoundPauseAll and
// SoundResumeAll change the first and leave the second alone; SoundToggleMute sets both. Muting
// sets volumes to zero without stopping the instances, so resuming has just to restore the
// volumes.
enum class SoundKind { kNone, kOgg, kWav };

// A null path, a missing extension and an unknown one all give kNone, which the callers ignore
// without a report.
SoundKind KindOf(const char* path) {
  const char* extension = path ? String::GetExtension(path) : nullptr;
  if (!extension) return SoundKind::kNone;
  if (String::EqualNoCase(extension, "ogg") || String::EqualNoCase(extension, "oga")) return SoundKind::kOgg;
  if (String::EqualNoCase(extension, "wav")) return SoundKind::kWav;
  return SoundKind::kNone;
}

std::atomic<SoundHost*> host{nullptr};
std::atomic<bool> ownSoundOff{false};  // the user's choice without a host

bool SoundOff() {
  // Loaded once, so the test and the call use the same host even if SetSoundHost runs in between.
  SoundHost* now = host.load();
  return now ? now->AreSoundsMuted() : ownSoundOff.load();
}

void SetSoundOff(bool off) {
  if (SoundHost* now = host.load()) {
    now->SetSoundsMuted(off);
  } else {
    ownSoundOff.store(off);
  }
}

// Sets the muted flag first, so that a fade step after it sends silence too.
void MuteEverything() {
  {
    Internal::SoundState& state = Internal::TheSoundState();
    std::lock_guard<std::mutex> hold(state.lock);
    Internal::soundMuted.store(true);
    for (Internal::SoundInstanceData* instance : state.instances) {
      if (!instance) continue;
      if (instance->kind == Internal::SoundInstanceData::kOgg) {
        if (auto& player = static_cast<Internal::OGGInstanceData*>(instance)->player) player->Mute();
      } else {
        // The instance's left and right are not touched; SoundResumeAll restores the gains from
        // them.
        Internal::SoundSetChannelVolume(static_cast<Internal::WAVInstanceData*>(instance)->channel, 0, 0);
      }
    }
  }
  // Called after the lock is released, so host code that comes back into the sound system does not
  // deadlock.
  if (SoundHost* now = host.load()) now->PauseMovies();
}

}  // namespace

void SetSoundHost(SoundHost* newHost) { host.store(newHost); }

void SoundPlayFile(const char* path, bool /*playGlobal*/, bool loop, int32_t fadeInDelay, int32_t fadeInDuration,
                   int32_t fadeOutDelay, int32_t fadeOutDuration, int32_t startVolume, int32_t volume,
                   int32_t endVolume) {
  switch (KindOf(path)) {
    case SoundKind::kOgg:
      Internal::SoundPlayOgg(path, loop, fadeInDelay, fadeInDuration, fadeOutDelay, fadeOutDuration, startVolume, volume,
                             endVolume);
      break;
    case SoundKind::kWav:
      Internal::SoundPlayWav(path, loop, fadeInDelay, fadeInDuration, fadeOutDelay, fadeOutDuration, startVolume, volume,
                             endVolume);
      break;
    case SoundKind::kNone:
      break;
  }
}

void SoundPlayNamed(Installer::InstallerStatus& status, const char* dataFileName, bool playGlobal, int32_t volume) {
  status = Installer::InstallerStatus();
  const std::string path = Installer::ResolveDataPath(dataFileName, status, true);
  // Anything below an error still plays, at one volume throughout and without fades.
  if (status.level < Installer::InstallerStatus::kError)
    SoundPlayFile(path.c_str(), playGlobal, false, 0, 0, 0, 0, volume, volume, volume);
}

void SoundStopFile(const char* path) {
  switch (KindOf(path)) {
    case SoundKind::kOgg:
      Internal::SoundStopOgg(path);
      break;
    case SoundKind::kWav:
      Internal::SoundStopWav(path);
      break;
    case SoundKind::kNone:
      break;
  }
}

void SoundPauseAll() {
  // A repeated pause ends here, so the host is not told to pause its movies again.
  if (Internal::soundMuted.load()) return;
  MuteEverything();
}

void SoundResumeAll(bool force) {
  if (!Internal::soundMuted.load()) return;
  // Sound the user has switched off stays off unless the caller forces it.
  if (SoundOff() && !force) return;
  {
    Internal::SoundState& state = Internal::TheSoundState();
    std::lock_guard<std::mutex> hold(state.lock);
    // Cleared first: the players read it when they apply their volume.
    Internal::soundMuted.store(false);
    for (Internal::SoundInstanceData* instance : state.instances) {
      if (!instance) continue;
      if (instance->kind == Internal::SoundInstanceData::kOgg) {
        if (auto& player = static_cast<Internal::OGGInstanceData*>(instance)->player) player->Unmute();
      } else {
        auto* wav = static_cast<Internal::WAVInstanceData*>(instance);
        Internal::SoundSendWavVolume(wav->channel, wav->left.load(), wav->right.load());
      }
    }
  }
  if (SoundHost* now = host.load()) now->ResumeMovies();
}

void SoundToggleMute() {
  if (!Internal::soundMuted.load()) {
    MuteEverything();
    SetSoundOff(true);
    return;
  }
  // Forced, because after a muting toggle the user's choice is still off and would block the
  // resume. The choice is then updated from the flag.
  SoundResumeAll(true);
  SetSoundOff(Internal::soundMuted.load());
}

}  // namespace Corvanta::Frontend
