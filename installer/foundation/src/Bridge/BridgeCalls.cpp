// The bridge's calls by the names the installer code uses.
#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Installer {

// Forwards the installer's free functions to the bridge in use, so that calling code needs no
// bridge object. Each call asks GetBridge again and keeps nothing, so a bridge set with SetBridge
// serves from the next call on. Arguments and results pass through unchanged, null pointers
// included, which leaves their handling, and the thread a callback runs on, to the bridge.
void InstallerRunOnMainThread(ThreadFunction function, void* argument, bool wait) {
  GetBridge().RunOnMainThread(function, argument, wait);
}
void InstallerBeginThread(ThreadFunction function, void* argument) { GetBridge().BeginThread(function, argument); }
std::string InstallerRequestCD(const char* volumeName, const char* checkFile, const char* displayName) {
  return GetBridge().RequestCD(volumeName, checkFile, displayName);
}
// The default bridge runs the callback before this returns, so the caller must have its state
// ready and hold no lock that the callback takes.
void InstallerShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                            uint64_t requiredBytes, int32_t folderRule, PathSheetCallback callback) {
  GetBridge().ShowPathSheet(currentFolder, productName, appendFolder, requiredBytes, folderRule, callback);
}
void InstallerShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                           RtfSheetCallback callback, bool scrollToEnd) {
  GetBridge().ShowRtfSheet(documentPath, button1, button2, callback, scrollToEnd);
}
void InstallerProgressSheetShow(const char* text) { GetBridge().ProgressSheetShow(text); }
void InstallerProgressSheetUpdateBar(float value, const char* patchName) {
  GetBridge().ProgressSheetUpdateBar(value, patchName);
}
void InstallerProgressSheetSetMessage(const char* text) { GetBridge().ProgressSheetSetMessage(text); }
void InstallerProgressSheetDisableStop() { GetBridge().ProgressSheetDisableStop(); }
void InstallerProgressSheetHide() { GetBridge().ProgressSheetHide(); }
// The call through GetBridge() picks the member of the same name; a bare LoadPage here would call
// this function again without end.
InstallerStatus LoadPage(const char* pageFile) { return GetBridge().LoadPage(pageFile); }
void localizeMenus() { GetBridge().localizeMenus(); }
InstallerStatus SoundPlayNamed(const char* dataFileName, bool loop, int32_t volume) {
  return GetBridge().SoundPlayNamed(dataFileName, loop, volume);
}
// Seven int32_t values stand in a row, so two swapped ones would still compile; their order must
// match the bridge's method exactly.
void SoundPlayFile(const char* path, bool playGlobal, bool loop, int32_t fadeinDelay, int32_t fadeinDuration,
                   int32_t fadeoutDelay, int32_t fadeoutDuration, int32_t startVolume, int32_t volume, int32_t endVolume) {
  GetBridge().SoundPlayFile(path, playGlobal, loop, fadeinDelay, fadeinDuration, fadeoutDelay, fadeoutDuration,
                            startVolume, volume, endVolume);
}
void SoundStopFile(const char* path) { GetBridge().SoundStopFile(path); }
void SoundPauseAll() { GetBridge().SoundPauseAll(); }
void SoundResumeAll(bool force) { GetBridge().SoundResumeAll(force); }
void SoundToggleMute() { GetBridge().SoundToggleMute(); }
bool SoundIsMuted() { return GetBridge().SoundIsMuted(); }
void SoundShutdown() { GetBridge().SoundShutdown(); }
void NotifyInstallFinished(const char* title, const char* text) { GetBridge().NotifyInstallFinished(title, text); }
void InstallerRequestQuit() { GetBridge().RequestQuit(); }
// More than a question: with the default bridge the first call claims the instance name and later
// ones answer false, so the caller should keep the first answer.
bool InstallerIsAlreadyRunning() { return GetBridge().IsAlreadyRunning(); }

namespace InstallerUI {
void SetProgressValue(float value, int32_t index) { GetBridge().SetProgressValue(value, index); }
// The result may be null, as it is from the default bridge. A widget belongs to the bridge that
// gave it, yet later calls pass it to whichever bridge is set by then, so widgets should not be
// kept across SetBridge.
Widget* GetPercentTextWidget(int32_t index) { return GetBridge().GetPercentTextWidget(index); }
Widget* GetProgressTextWidget(int32_t index) { return GetBridge().GetProgressTextWidget(index); }
void SetWidgetText(Widget* widget, const char* text, const char* format, bool force) {
  GetBridge().SetWidgetText(widget, text, format, force);
}
void SetBusy(bool busy) { GetBridge().SetBusy(busy); }
Widget* GetCancelInstallWidget() { return GetBridge().GetCancelInstallWidget(); }
void HideWidget(Widget* widget) { GetBridge().HideWidget(widget); }
bool IsRedirectAfterInstall() { return GetBridge().IsRedirectAfterInstall(); }
Widget* GetSlideshowWidget() { return GetBridge().GetSlideshowWidget(); }
void UpdateWidgetStates(int32_t x, int32_t y, Widget* underPointer, bool flag) {
  GetBridge().UpdateWidgetStates(x, y, underPointer, flag);
}
void ProcessPageRequests(bool abort) { GetBridge().ProcessPageRequests(abort); }
void ClearPage() { GetBridge().ClearPage(); }
void FolderAccepted() { GetBridge().FolderAccepted(); }
void EndPendingCommand() { GetBridge().EndPendingCommand(); }
void StopSlideshowMovie() { GetBridge().StopSlideshowMovie(); }
}  // namespace InstallerUI

namespace ResourceCache {
// These three clear separately: none of them calls another, so emptying the whole cache takes all
// three calls.
void ClearFonts() { GetBridge().ClearFonts(); }
void ClearImages() { GetBridge().ClearImages(); }
void ClearFiles() { GetBridge().ClearFiles(); }
}  // namespace ResourceCache

}  // namespace Corvanta::Installer
