// The bridge of a run with a window (Corvanta/Installer/Foundation/Bridge.h): calls for the main
// thread go to the window's run loop; the quit request runs the program's quit sequence and ends
// the loop, and is refused while an install runs. Until the window has sheets of its own, the
// licence and folder sheets are answered by a headless presenter, the message sheets by the
// installed SheetPresenter (Services.h) and the disc request makes one look. Sounds go to the sound
// system (Corvanta/Frontend/Media/Sound.h), whose muting the page's movies and the engine's
// sound-off flag follow.
//
// The bridge, its loop and its presenters are the program's; they must outlive every thread that
// may call the bridge. The program puts the page bridge over it.
#pragma once
#include <functional>
#include <memory>
#include <mutex>

#include "Corvanta/Frontend/Headless/HeadlessPresenter.h"
#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Installer {
class SheetPresenter;
}

namespace Corvanta::Frontend {
class InstallerUI;
}

namespace Corvanta::Frontend::Window {

class WindowBridge final : public Installer::Bridge {
 public:
  struct Options {
    // Answers the licence and folder sheets; not owned. Null: a ScriptedPresenter without script
    // (CORVANTA_ACCEPT_LICENCE answers the licence, the offered folder is taken).
    HeadlessPresenter* presenter = nullptr;
    // Answers the message sheets; not owned. Null: the installed SheetPresenter.
    Installer::SheetPresenter* messages = nullptr;
  };

  // The loop is borrowed.
  WindowBridge(RunLoop& loop, Options options);
  ~WindowBridge() override;

  // Run by RequestQuit (main thread, once) before the loop is told to end.
  void SetQuitSequence(std::function<void()> sequence);
  bool QuitRequested() const;

  // Posts to the loop: a waiting call from the main thread runs inline, one from a worker
  // returns once it has run.
  void RunOnMainThread(Installer::ThreadFunction function, void* argument, bool wait) override;
  int32_t ShowErrorSheet(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                         const char* button1, const char* button2) override;
  void CancelErrorDialog() override;
  void ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                     uint64_t requiredBytes, int32_t folderRule, Installer::PathSheetCallback callback) override;
  void ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                    Installer::RtfSheetCallback callback, bool scrollToEnd) override;
  // Refused at once while an install runs, before anything of the sequence runs: the window's
  // close button asks for it whenever the user likes.
  void RequestQuit() override;

  // The page whose movies follow the sound's muting (main thread); null: the program's runtime.
  static void SetSoundPage(InstallerUI* ui);
  Installer::InstallerStatus SoundPlayNamed(const char* dataFileName, bool loop, int32_t volume) override;
  void SoundPlayFile(const char* path, bool playGlobal, bool loop, int32_t fadeinDelay, int32_t fadeinDuration,
                     int32_t fadeoutDelay, int32_t fadeoutDuration, int32_t startVolume, int32_t volume,
                     int32_t endVolume) override;
  void SoundStopFile(const char* path) override;
  void SoundPauseAll() override;
  void SoundResumeAll(bool force) override;
  void SoundToggleMute() override;
  bool SoundIsMuted() override;
  void SoundShutdown() override;

 private:
  RunLoop& loop_;
  Options options_;
  std::unique_ptr<HeadlessPresenter> ownPresenter_;
  mutable std::mutex mutex_;  // guards the two below
  std::function<void()> quitSequence_;
  bool quit_ = false;
};

}  // namespace Corvanta::Frontend::Window
