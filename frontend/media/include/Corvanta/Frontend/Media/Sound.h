// The sound system: the installer's effects, music and movie sound tracks over the sound channels.
//
// Every entry point is called on the main thread, except SoundPlayNamed, which the install thread
// calls too (the disc-swap sound). Plays that wait, fade or loop run on play threads of their own;
// SoundShutdown ends them all at once, whatever their delays.
#pragma once
#include <cstdint>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Frontend {

// What the sound system asks of the installer: the page's movies follow its muting, and the
// engine keeps the user's choice of the sound button.
class SoundHost {
 public:
  virtual ~SoundHost() = default;
  virtual void PauseMovies() = 0;
  virtual void ResumeMovies() = 0;
  virtual bool AreSoundsMuted() = 0;
  virtual void SetSoundsMuted(bool muted) = 0;
};
// Null: no movies, and the choice is kept by the sound system itself. The host outlives its use.
void SetSoundHost(SoundHost* host);

// Whether sound output exists (the first call opens the device). Without it players have no
// audio, movies play by the clock, and sounds are silent; the log says why once. Any thread.
bool SoundIsAvailable();
// The muted flag: set while everything is paused or the user switched the sound off. Any thread.
bool SoundIsMuted();

// By the path's extension (ignoring case): "ogg" and "oga" play as Ogg, "wav" as WAV, anything
// else is ignored. A play that loops, waits or fades runs on a play thread; the volumes are 0..100.
void SoundPlayFile(const char* path, bool playGlobal, bool loop, int32_t fadeInDelay, int32_t fadeInDuration,
                   int32_t fadeOutDelay, int32_t fadeOutDuration, int32_t startVolume, int32_t volume,
                   int32_t endVolume);
// A user-interface sound, once: the data file (extracted when it must be) at volume. The status
// reports only the data file's lookup; a play that fails is silent.
void SoundPlayNamed(Installer::InstallerStatus& status, const char* dataFileName, bool playGlobal, int32_t volume);
// Ends the file's play: a loop or a wait ends, and its fade-out runs.
void SoundStopFile(const char* path);
// Mutes every sound and the page's movies and sets the muted flag.
void SoundPauseAll();
// Undoes SoundPauseAll, unless the user switched the sound off and force is false.
void SoundResumeAll(bool force);
// The sound button: mutes everything and remembers it, or resumes.
void SoundToggleMute();
// Ends every play at once, stops every stream (movies' included), deletes every instance, empties
// the caches and closes every channel.
void SoundShutdown();

}  // namespace Corvanta::Frontend
