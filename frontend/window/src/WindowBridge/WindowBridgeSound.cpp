// The window bridge's sounds: the sound system's, with the page's movies following its muting and
// the user's choice of the sound button kept by the engine.
#include <atomic>

#include "Corvanta/Frontend/Media/Sound.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Frontend::Window {
namespace {

class WindowSoundHost final : public SoundHost {
 public:
  void PauseMovies() override { Page().PauseMovies(); }
  void ResumeMovies() override { Page().ResumeMovies(); }
  bool AreSoundsMuted() override { return Installer::GetInstallerEngine().AreSoundsMuted(); }
  void SetSoundsMuted(bool muted) override { Installer::GetInstallerEngine().SetSoundsMuted(muted); }

  std::atomic<InstallerUI*> page{nullptr};

 private:
  InstallerUI& Page() {
    InstallerUI* ui = page.load();
    return ui ? *ui : GetInstallerUI();
  }
};

// Never destroyed: a sound call at exit may still reach it.
WindowSoundHost& Host() {
  static WindowSoundHost* const host = new WindowSoundHost;
  return *host;
}

// Every call installs the host first, so that whichever comes first finds the engine's flag.
void UseHost() { SetSoundHost(&Host()); }

}  // namespace

void WindowBridge::SetSoundPage(InstallerUI* ui) {
  Host().page.store(ui);
  UseHost();
}

Installer::InstallerStatus WindowBridge::SoundPlayNamed(const char* dataFileName, bool loop, int32_t volume) {
  UseHost();
  Installer::InstallerStatus status;
  Frontend::SoundPlayNamed(status, dataFileName, loop, volume);  // the flag has no effect there
  return status;
}

void WindowBridge::SoundPlayFile(const char* path, bool playGlobal, bool loop, int32_t fadeinDelay,
                                 int32_t fadeinDuration, int32_t fadeoutDelay, int32_t fadeoutDuration,
                                 int32_t startVolume, int32_t volume, int32_t endVolume) {
  UseHost();
  Frontend::SoundPlayFile(path, playGlobal, loop, fadeinDelay, fadeinDuration, fadeoutDelay, fadeoutDuration,
                          startVolume, volume, endVolume);
}

void WindowBridge::SoundStopFile(const char* path) {
  UseHost();
  Frontend::SoundStopFile(path);
}

void WindowBridge::SoundPauseAll() {
  UseHost();
  Frontend::SoundPauseAll();
}

void WindowBridge::SoundResumeAll(bool force) {
  UseHost();
  Frontend::SoundResumeAll(force);
}

void WindowBridge::SoundToggleMute() {
  UseHost();
  Frontend::SoundToggleMute();
}

bool WindowBridge::SoundIsMuted() { return Frontend::SoundIsMuted(); }

void WindowBridge::SoundShutdown() {
  UseHost();
  Frontend::SoundShutdown();
}

}  // namespace Corvanta::Frontend::Window
