// PageBridge: the bridge (Corvanta/Installer/Bridge.h) that answers the engine's page calls with
// a page runtime, and the resource caches' clears with the caches. Every other call (threads,
// sheets, sounds, menus, the notice, quitting, the single-instance guard) goes to the inner bridge
// it was given; so do page loads until the page parser installs its hook (PageHooks.h).
//
// Progress reaches the inner bridge as well, so that a headless run's progress line goes on
// showing it: the value of bar 0, and the text of the runtime's first progress text (as the
// inner bridge's own progress text).
//
// The page calls run on the main thread, as the bridge says. A widget pointer that is not one of
// the runtime's own is ignored. The runtime and the inner bridge are not owned and must outlive
// the page bridge.
#pragma once
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Frontend {

class PageBridge final : public Installer::Bridge {
 public:
  PageBridge(InstallerUI& ui, Installer::Bridge& inner);
  // Over the program's runtime.
  explicit PageBridge(Installer::Bridge& inner);

  InstallerUI& Runtime() { return ui_; }
  Installer::Bridge& Inner() { return inner_; }

  void RunOnMainThread(Installer::ThreadFunction function, void* argument, bool wait) override;
  void BeginThread(Installer::ThreadFunction function, void* argument) override;
  int32_t ShowErrorSheet(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                         const char* button1, const char* button2) override;
  void CancelErrorDialog() override;
  std::string RequestCD(const char* volumeName, const char* checkFile, const char* displayName) override;
  void ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                     uint64_t requiredBytes, int32_t folderRule, Installer::PathSheetCallback callback) override;
  void ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                    Installer::RtfSheetCallback callback, bool scrollToEnd) override;
  void ProgressSheetShow(const char* text) override;
  void ProgressSheetUpdateBar(float value, const char* patchName) override;
  void ProgressSheetSetMessage(const char* text) override;
  void ProgressSheetDisableStop() override;
  void ProgressSheetHide() override;

  void SetProgressValue(float value, int32_t index) override;
  Installer::Widget* GetPercentTextWidget(int32_t index) override;
  Installer::Widget* GetProgressTextWidget(int32_t index) override;
  void SetWidgetText(Installer::Widget* widget, const char* text, const char* format, bool force) override;
  void SetBusy(bool busy) override;
  Installer::Widget* GetCancelInstallWidget() override;
  void HideWidget(Installer::Widget* widget) override;
  bool IsRedirectAfterInstall() override;
  Installer::Widget* GetSlideshowWidget() override;
  // Not pressed, the widget as the hovered one, the flag as "by keyboard"; the point is not used.
  void UpdateWidgetStates(int32_t x, int32_t y, Installer::Widget* underPointer, bool flag) override;
  void ProcessPageRequests(bool abort) override;
  void ClearPage() override;
  void FolderAccepted() override;
  void EndPendingCommand() override;
  void StopSlideshowMovie() override;
  Installer::InstallerStatus LoadPage(const char* pageFile) override;
  void localizeMenus() override;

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

  void ClearFonts() override;
  void ClearImages() override;
  void ClearFiles() override;

  void NotifyInstallFinished(const char* title, const char* text) override;
  void RequestQuit() override;
  bool IsAlreadyRunning() override;

 private:
  InstallerUI& ui_;
  Installer::Bridge& inner_;
};

}  // namespace Corvanta::Frontend
