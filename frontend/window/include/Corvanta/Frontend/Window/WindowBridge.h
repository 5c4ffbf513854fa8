// The bridge of a run with a window (Corvanta/Installer/Foundation/Bridge.h): calls for the main
// thread go to the window's run loop; the quit request runs the program's quit sequence and ends
// the loop, and is refused while an install runs. With a sheet layer, the error sheet and the
// disc dialog are the window's own sheets, shown on the main thread whichever thread asks; a
// worker waits until the sheet has closed. While an agent answers, or the engine is quiet, the
// error sheet shows nothing. Without a layer the message sheets go to the installed
// SheetPresenter (Services.h) and the disc request makes one look. With a layer the licence, folder
// and progress sheets are the window's own too (WindowBridgeFolderSheets), which the user answers
// on the main thread; without one the licence and folder sheets are answered by a headless
// presenter and the progress sheet shows nothing. Sounds go to the sound system
// (Corvanta/Frontend/Media/Sound.h), whose muting the page's movies and the engine's sound-off
// flag follow.
//
// The bridge, its loop and its presenters are the program's; they must outlive every thread that
// may call the bridge. The program puts the page bridge over it.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Corvanta/Frontend/Headless/HeadlessPresenter.h"
#include "Corvanta/Frontend/Window/Menus.h"
#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Frontend/Window/WakeUpListener.h"
#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Installer {
class SheetPresenter;
}

namespace Corvanta::Frontend {
class InstallerUI;
}

namespace Corvanta::Frontend::Window {

class DiscDialog;
class ErrorSheet;
class FolderSheet;
class LicenceSheet;
class ProgressSheet;
class SheetLayer;

class WindowBridge final : public Installer::Bridge {
 public:
  struct Options {
    // Answers the licence and folder sheets without a layer; not owned. Null: a ScriptedPresenter
    // without script (CORVANTA_ACCEPT_LICENCE answers the licence, the offered folder is taken).
    HeadlessPresenter* presenter = nullptr;
    // Answers the message sheets; not owned. Null: the installed SheetPresenter.
    Installer::SheetPresenter* messages = nullptr;
    // The window's sheets; not owned. Null: none.
    SheetLayer* sheets = nullptr;
    // The window, for its focus and its flash; not owned. Null: no window to ask or flash.
    Platform::Window::Backend* backend = nullptr;
    // The application bundle, whose Contents/Resources/Icon.png the install-finished notice
    // shows. Empty: the program's own (Corvanta::System::GetMainBundlePath).
    std::string bundlePath;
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
  // Any thread; each returns once its sheet has closed. The error sheet's answer is 0 from the
  // start of each request until its sheet closes: what the agent and quiet branches return.
  int32_t ShowErrorSheet(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                         const char* button1, const char* button2) override;
  void CancelErrorDialog() override;
  std::string RequestCD(const char* volumeName, const char* checkFile, const char* displayName) override;
  void ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                     uint64_t requiredBytes, int32_t folderRule, Installer::PathSheetCallback callback) override;
  void ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                    Installer::RtfSheetCallback callback, bool scrollToEnd) override;
  // The progress sheet's calls, handed to the main thread. Hide (main thread) comes before the
  // completion page can be clicked.
  void ProgressSheetShow(const char* text) override;
  void ProgressSheetUpdateBar(float value, const char* patchName) override;
  void ProgressSheetSetMessage(const char* text) override;
  void ProgressSheetDisableStop() override;
  void ProgressSheetHide() override;
  // The window's own sheets; null without a layer.
  LicenceSheet* GetLicenceSheet() const { return licenceSheet_.get(); }
  FolderSheet* GetFolderSheet() const { return folderSheet_.get(); }
  ProgressSheet* GetProgressSheet() const { return progressSheet_.get(); }
  // Refused at once while an install runs, before anything of the sequence runs: the window's
  // close button asks for it whenever the user likes.
  void RequestQuit() override;
  // Any thread; both steps run on the main thread, posted without waiting. With the window in
  // front nothing happens; behind it, the window flashes and the desktop shows a notice with the
  // title and the text (Platform::Notify) when it can.
  void NotifyInstallFinished(const char* title, const char* text) override;
  // The default's check (main thread, once); the process that holds the name then listens on it,
  // and a "wakeUp" from another process raises and focuses the window.
  bool IsAlreadyRunning() override;
  // The titles of the menus, localised once start-up has the texts (main thread), and kept: such
  // a window carries no menu bar here.
  void localizeMenus() override;
  const std::vector<MenuTitle>& MenuTitles() const { return menuTitles_; }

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
  void MakeErrorSheets();   // WindowBridgeErrorSheets.cpp
  void MakeFolderSheets();  // WindowBridgeFolderSheets.cpp
  Installer::SheetPresenter& Messages() const;
  // On the main thread: the notice's decision and its two steps.
  void ShowInstallFinished(const std::string& title, const std::string& text);

  RunLoop& loop_;
  Options options_;
  std::unique_ptr<HeadlessPresenter> ownPresenter_;
  std::unique_ptr<ErrorSheet> errorSheet_;  // with a layer
  std::unique_ptr<DiscDialog> discDialog_;  // with a layer
  std::atomic<int32_t> errorResult_{0};
  std::unique_ptr<LicenceSheet> licenceSheet_;    // with a layer
  std::unique_ptr<FolderSheet> folderSheet_;      // with a layer
  std::unique_ptr<ProgressSheet> progressSheet_;  // with a layer
  mutable std::mutex mutex_;  // guards the two below
  std::function<void()> quitSequence_;
  bool quit_ = false;
  std::vector<MenuTitle> menuTitles_;
  std::unique_ptr<WakeUpListener> listener_;  // last: it goes first, while the rest still stands
};

}  // namespace Corvanta::Frontend::Window
