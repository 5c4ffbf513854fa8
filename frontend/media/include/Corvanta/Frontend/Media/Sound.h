// The sound system: the installer's effects, music and movie sound tracks over the sound channels.
#pragma once
#include <cstdint>

namespace Corvanta::Frontend {

// Whether sound output exists (the first call opens the device). Without it players have no
// audio, movies play by the clock, and sounds are silent; the log says why once. Any thread.
bool SoundIsAvailable();
// The muted flag: set while everything is paused or the user switched the sound off. Any thread.
bool SoundIsMuted();

}  // namespace Corvanta::Frontend
