// The bridge: the one way by which the installer below the user interface reaches it. Threads
// (running a function on the main thread, starting a worker), the sheets (messages, disc request,
// install folder, licence, progress), the current page's widgets, pages, menus, sounds, the
// resource caches, the install-finished notice, quitting and the single-instance guard.
//
// The user interface installs its implementation with SetBridge at start-up; until then (and
// after SetBridge(nullptr)) the default answers as a process without a user interface would (each
// operation says how). An installed bridge is not owned and must outlive its use. GetBridge and
// the flat calls below may be used from any thread; each operation says where it may be called.
// Texts passed in are the caller's and only need to live for the call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// A widget of the current page as the installer sees it. The user interface's widgets carry one;
// the progress display keeps the shown fraction in `value`.
struct Widget {
  float value = 0.0f;
};

// A function handed to another thread with its argument.
using ThreadFunction = void (*)(void* argument);
// The folder sheet's answer: the picked folder in '/' form (null when cancelled), the appended
// folder and true (the sheet has closed).
using PathSheetCallback = void (*)(const char* folder, const char* appended, bool closed);
// The licence sheet's answer: 1 for the first button, 2 for the second.
using RtfSheetCallback = void (*)(int32_t button);

class Bridge {
 public:
  virtual ~Bridge() = default;

  // Threads. Any thread.
  // Runs function(argument) on the main thread. With wait the caller continues once it has run
  // (on the main thread itself: at once, inside the call); without, it runs later, in the order
  // posted. Default: no main loop exists, so it runs at once on the calling thread.
  virtual void RunOnMainThread(ThreadFunction function, void* argument, bool wait);
  // Runs function(argument) on a new, detached thread. Default: so it does.
  virtual void BeginThread(ThreadFunction function, void* argument);

  // Blocking requests. Any thread; the caller waits until the request closes.
  // The message sheet (button2 null: one button). Default: the installed SheetPresenter's sheet.
  virtual int32_t ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading,
                                 const char* button1, const char* button2);
  // Closes the message sheet that is up. Default: the installed SheetPresenter's.
  virtual void CancelErrorDialog();
  // Asks for the volume (name compared ignoring case, a check file relative to its root or "")
  // by its display name; the volume's mount path in backslash form with a trailing backslash, or
  // "" when the request was cancelled or given up. Default: one look (FindVolumeByName), no wait.
  virtual std::string RequestCD(const char* volumeName, const char* checkFile, const char* displayName);

  // Main-thread forwards: the caller is the main thread; each returns when the sheet has closed,
  // after its callback has run. Paths come in either form.
  // The install-folder sheet. Default: cancelled (callback(nullptr, appended, true)).
  virtual void ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                             uint64_t requiredBytes, int32_t folderRule, PathSheetCallback callback);
  // The licence sheet showing the document. Default: nobody agrees (callback(2)).
  virtual void ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                            RtfSheetCallback callback, bool scrollToEnd);
  // The progress sheet: shown with a page path or text, its bar (0..1) with the name of the
  // patch being applied (may be empty), its message line, its stop button, and taken down (the
  // run's end, before the completion page; nothing when it is not up). Default: nothing.
  virtual void ProgressSheetShow(const char* text);
  virtual void ProgressSheetUpdateBar(float value, const char* patchName);
  virtual void ProgressSheetSetMessage(const char* text);
  virtual void ProgressSheetDisableStop();
  virtual void ProgressSheetHide();

  // The current page (main thread). Index 0 names the first widget of a role, 1 its replacement.
  // Operations on a role the page lacks do nothing or answer null. Default: no page.
  virtual void SetProgressValue(float value, int32_t index);
  virtual Widget* GetPercentTextWidget(int32_t index);
  virtual Widget* GetProgressTextWidget(int32_t index);
  // The widget's text: the format filled with the text when the format is not empty. Without
  // force an update less than 100 ms after the widget's previous one is skipped.
  virtual void SetWidgetText(Widget* widget, const char* text, const char* format, bool force);
  virtual void SetBusy(bool busy);
  virtual Widget* GetCancelInstallWidget();
  virtual void HideWidget(Widget* widget);
  virtual bool IsRedirectAfterInstall();
  virtual Widget* GetSlideshowWidget();
  virtual void UpdateWidgetStates(int32_t x, int32_t y, Widget* underPointer, bool flag);
  // With abort the page runtime stops loading pages and releases every thread waiting for a
  // page request.
  virtual void ProcessPageRequests(bool abort);
  virtual void ClearPage();
  virtual void FolderAccepted();
  // Lowers the page runtime's count of pending commands (never below 0).
  virtual void EndPendingCommand();
  // Stops the page's slideshow movie: its current picture and its text picture (shutdown).
  virtual void StopSlideshowMovie();
  // Loads the page file and makes it the current page; WARNING or worse when it was not loaded.
  // Default: a WARNING (there is no window to load it into).
  virtual InstallerStatus LoadPage(const char* pageFile);
  // Replaces the menu titles by localised texts. Default: nothing.
  virtual void localizeMenus();

  // Sounds (any thread). Default: silent; SoundPlayNamed answers OK and SoundIsMuted false.
  virtual InstallerStatus SoundPlayNamed(const char* dataFileName, bool loop, int32_t volume);
  // A page's sound file (Ogg or WAV by its extension) with its fades (ms) and volumes (0 to 100);
  // playGlobal has no effect.
  virtual void SoundPlayFile(const char* path, bool playGlobal, bool loop, int32_t fadeinDelay, int32_t fadeinDuration,
                             int32_t fadeoutDelay, int32_t fadeoutDuration, int32_t startVolume, int32_t volume,
                             int32_t endVolume);
  virtual void SoundStopFile(const char* path);
  virtual void SoundPauseAll();
  // Undoes SoundPauseAll, unless the user switched the sound off and force is false.
  virtual void SoundResumeAll(bool force);
  // The sound button: everything muted, the user's choice remembered; or resumed.
  virtual void SoundToggleMute();
  virtual bool SoundIsMuted();
  virtual void SoundShutdown();

  // The resource caches (main thread). Default: nothing is cached.
  virtual void ClearFonts();
  virtual void ClearImages();
  virtual void ClearFiles();

  // Tells the user that the installation has finished. Default: nothing.
  virtual void NotifyInstallFinished(const char* title, const char* text);
  // The quit sequence (main thread). Default: nothing (there is no application to end).
  virtual void RequestQuit();
  // The single-instance guard (main thread): true when another installer of this product runs;
  // otherwise registers this process under the name, until it ends, and answers false. Looks
  // once per process; a later call answers false. The default does this.
  virtual bool IsAlreadyRunning();
};

// Null puts the default back.
void SetBridge(Bridge* bridge);
Bridge& GetBridge();

// The name under which the single-instance guard registers: "(Corvanta Entertainment)
// {ApplicationName} Installer" expanded through InstallerProductData, with {ProductName} when the
// product data has no ApplicationName.
std::string GetInstanceName();

// The calls by the names the installer code uses; each goes to the installed bridge.
// (InstallerShowErrorSheet and InstallerCancelErrorDialog are declared in Services.h.)
void InstallerRunOnMainThread(ThreadFunction function, void* argument, bool wait);
void InstallerBeginThread(ThreadFunction function, void* argument);
std::string InstallerRequestCD(const char* volumeName, const char* checkFile, const char* displayName);
void InstallerShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                            uint64_t requiredBytes, int32_t folderRule, PathSheetCallback callback);
void InstallerShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                           RtfSheetCallback callback, bool scrollToEnd);
void InstallerProgressSheetShow(const char* text);
void InstallerProgressSheetUpdateBar(float value, const char* patchName);
void InstallerProgressSheetSetMessage(const char* text);
void InstallerProgressSheetDisableStop();
void InstallerProgressSheetHide();
InstallerStatus LoadPage(const char* pageFile);
void localizeMenus();
InstallerStatus SoundPlayNamed(const char* dataFileName, bool loop, int32_t volume);
void SoundPlayFile(const char* path, bool playGlobal, bool loop, int32_t fadeinDelay, int32_t fadeinDuration,
                   int32_t fadeoutDelay, int32_t fadeoutDuration, int32_t startVolume, int32_t volume, int32_t endVolume);
void SoundStopFile(const char* path);
void SoundPauseAll();
void SoundResumeAll(bool force);
void SoundToggleMute();
bool SoundIsMuted();
void SoundShutdown();
void NotifyInstallFinished(const char* title, const char* text);
void InstallerRequestQuit();
bool InstallerIsAlreadyRunning();

namespace InstallerUI {
void SetProgressValue(float value, int32_t index);
Widget* GetPercentTextWidget(int32_t index);
Widget* GetProgressTextWidget(int32_t index);
void SetWidgetText(Widget* widget, const char* text, const char* format, bool force);
void SetBusy(bool busy);
Widget* GetCancelInstallWidget();
void HideWidget(Widget* widget);
bool IsRedirectAfterInstall();
Widget* GetSlideshowWidget();
void UpdateWidgetStates(int32_t x, int32_t y, Widget* underPointer, bool flag);
void ProcessPageRequests(bool abort);
void ClearPage();
void FolderAccepted();
void EndPendingCommand();
void StopSlideshowMovie();
}  // namespace InstallerUI

namespace ResourceCache {
void ClearFonts();
void ClearImages();
void ClearFiles();
}  // namespace ResourceCache

}  // namespace Corvanta::Installer
