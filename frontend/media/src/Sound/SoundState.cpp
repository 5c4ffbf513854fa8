// The process-wide flags of the sound system.
#include <atomic>

#include "Corvanta/Frontend/Media/Sound.h"
#include "Corvanta/Log.h"
#include "Corvanta/Platform/Sound/Channel.h"
#include "Sound/SoundInternal.h"

namespace Corvanta::Frontend {
namespace {

std::atomic<bool> loggedUnavailable{false};

}  // namespace

// Read whenever an instance sends a volume, so storing to it does not by itself change what a
// channel already plays.
std::atomic<bool> Internal::soundMuted{false};

bool SoundIsAvailable() {
  if (Platform::Sound::IsAvailable()) return true;
  // The exchange returns the old value, so only the first failing call logs, even with several
  // threads asking at once.
  if (!loggedUnavailable.exchange(true))
    Log::Printf(0, Internal::kSoundLogName, "Sound: no sound output (%s); the installer stays silent\r\n",
                Platform::Sound::UnavailableReason());
  return false;
}

bool SoundIsMuted() { return Internal::soundMuted.load(std::memory_order_acquire); }

}  // namespace Corvanta::Frontend
