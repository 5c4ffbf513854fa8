/*
 * Splits the installer's bridge calls between two receivers: threads, sheets, sounds and quitting
 * go to the inner bridge, the page's widgets and requests to the InstallerUI. Progress bar 0 and
 * progress text 0 go to both, so the inner bridge's display keeps up with the page. Widget
 * pointers passed in by the installer are first looked up among the page's own widgets. The bridge
 * owns neither receiver, so both must outlive it.
 */
#include "Corvanta/Frontend/Pages/PageBridge.h"

#include "Corvanta/Frontend/Pages/PageHooks.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"

namespace Corvanta::Frontend {

using Installer::InstallerStatus;

PageBridge::PageBridge(InstallerUI& ui, Installer::Bridge& inner) : ui_(ui), inner_(inner) {}
// Uses the process's one runtime, which GetInstallerUI creates at its first call and never
// destroys.
PageBridge::PageBridge(Installer::Bridge& inner) : PageBridge(GetInstallerUI(), inner) {}

// Threads, sheets and the rest: the inner bridge's.
void PageBridge::RunOnMainThread(Installer::ThreadFunction function, void* argument, bool wait) {
  inner_.RunOnMainThread(function, argument, wait);
}
void PageBridge::BeginThread(Installer::ThreadFunction function, void* argument) {
  inner_.BeginThread(function, argument);
}
int32_t PageBridge::ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading,
                                   const char* button1, const char* button2) {
  return inner_.ShowErrorSheet(results, heading, button1, button2);
}
void PageBridge::CancelErrorDialog() { inner_.CancelErrorDialog(); }
std::string PageBridge::RequestCD(const char* volumeName, const char* checkFile, const char* displayName) {
  return inner_.RequestCD(volumeName, checkFile, displayName);
}
void PageBridge::ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                               uint64_t requiredBytes, int32_t folderRule, Installer::PathSheetCallback callback) {
  inner_.ShowPathSheet(currentFolder, productName, appendFolder, requiredBytes, folderRule, callback);
}
void PageBridge::ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                              Installer::RtfSheetCallback callback, bool scrollToEnd) {
  inner_.ShowRtfSheet(documentPath, button1, button2, callback, scrollToEnd);
}
void PageBridge::ProgressSheetShow(const char* text) { inner_.ProgressSheetShow(text); }
void PageBridge::ProgressSheetUpdateBar(float value, const char* patchName) {
  inner_.ProgressSheetUpdateBar(value, patchName);
}
void PageBridge::ProgressSheetSetMessage(const char* text) { inner_.ProgressSheetSetMessage(text); }
void PageBridge::ProgressSheetDisableStop() { inner_.ProgressSheetDisableStop(); }
void PageBridge::ProgressSheetHide() { inner_.ProgressSheetHide(); }
void PageBridge::localizeMenus() { inner_.localizeMenus(); }
InstallerStatus PageBridge::SoundPlayNamed(const char* dataFileName, bool loop, int32_t volume) {
  return inner_.SoundPlayNamed(dataFileName, loop, volume);
}
void PageBridge::SoundPlayFile(const char* path, bool playGlobal, bool loop, int32_t fadeinDelay,
                               int32_t fadeinDuration, int32_t fadeoutDelay, int32_t fadeoutDuration,
                               int32_t startVolume, int32_t volume, int32_t endVolume) {
  inner_.SoundPlayFile(path, playGlobal, loop, fadeinDelay, fadeinDuration, fadeoutDelay, fadeoutDuration, startVolume,
                       volume, endVolume);
}
void PageBridge::SoundStopFile(const char* path) { inner_.SoundStopFile(path); }
void PageBridge::SoundPauseAll() { inner_.SoundPauseAll(); }
void PageBridge::SoundResumeAll(bool force) { inner_.SoundResumeAll(force); }
void PageBridge::SoundToggleMute() { inner_.SoundToggleMute(); }
bool PageBridge::SoundIsMuted() { return inner_.SoundIsMuted(); }
void PageBridge::SoundShutdown() { inner_.SoundShutdown(); }
void PageBridge::NotifyInstallFinished(const char* title, const char* text) {
  inner_.NotifyInstallFinished(title, text);
}
void PageBridge::RequestQuit() { inner_.RequestQuit(); }
bool PageBridge::IsAlreadyRunning() { return inner_.IsAlreadyRunning(); }

// The page: the runtime's, with the progress also on the inner bridge.
void PageBridge::SetProgressValue(float value, int32_t index) {
  ui_.SetProgressValue(value, index);
  // Only the first bar is mirrored: a value for index 1 changes the page alone.
  if (index == 0) inner_.SetProgressValue(value, 0);
}
// These pointers are the page's own widgets, so SetWidgetText and HideWidget find them again when
// the installer passes them back.
Installer::Widget* PageBridge::GetPercentTextWidget(int32_t index) { return ui_.GetPercentTextWidget(index); }
Installer::Widget* PageBridge::GetProgressTextWidget(int32_t index) { return ui_.GetProgressTextWidget(index); }

void PageBridge::SetWidgetText(Installer::Widget* widget, const char* text, const char* format, bool force) {
  // FindOwnWidget compares addresses and does not read through the pointer. Null, or a widget that
  // is not on the current page, gives null, and the call then does nothing on either side.
  Widget* own = ui_.FindOwnWidget(widget);
  if (!own) return;
  // A std::string must not be built from a null pointer, so null becomes an empty text or an empty
  // format; an empty format means the text is shown as it is.
  ui_.SetWidgetText(own, text ? text : "", format ? format : "", force);
  // The inner bridge gets its own widget, as it cannot be expected to know the page's. It is
  // called even when the page's throttle has just dropped the text, because the page's
  // SetWidgetText reports nothing back.
  if (own == ui_.GetProgressTextWidget(0))
    if (Installer::Widget* line = inner_.GetProgressTextWidget(0)) inner_.SetWidgetText(line, text, format, force);
}

void PageBridge::SetBusy(bool busy) { ui_.SetBusy(busy); }
Installer::Widget* PageBridge::GetCancelInstallWidget() { return ui_.GetCancelInstallWidget(); }
// An unknown widget becomes null, which the runtime's HideWidget ignores.
void PageBridge::HideWidget(Installer::Widget* widget) { ui_.HideWidget(ui_.FindOwnWidget(widget)); }
bool PageBridge::IsRedirectAfterInstall() { return ui_.IsRedirectAfterInstall(); }
Installer::Widget* PageBridge::GetSlideshowWidget() { return ui_.GetSlideshowWidget(); }
// The two numbers are not used: the page goes by the widget under the pointer alone. If that is
// not one of its own, nothing counts as hovered and a widget left in its hover look goes back to
// normal. The flag arrives as byKeyboard, which keeps the sound button from taking the hover look.
void PageBridge::UpdateWidgetStates(int32_t, int32_t, Installer::Widget* underPointer, bool flag) {
  ui_.UpdateWidgetStates(false, ui_.FindOwnWidget(underPointer), flag);
}
// With abort set, waiting requesters are answered without a load and later requests are refused
// for good, so it belongs to shutdown.
void PageBridge::ProcessPageRequests(bool abort) { (void)ui_.ProcessPageRequests(abort); }
void PageBridge::ClearPage() { ui_.ClearPage(); }
void PageBridge::FolderAccepted() { ui_.FolderAccepted(); }
void PageBridge::EndPendingCommand() { ui_.EndPendingCommand(); }
void PageBridge::StopSlideshowMovie() { ui_.StopSlideshowMovie(); }

InstallerStatus PageBridge::LoadPage(const char* pageFile) {
  // The hook is looked up at each call, so one installed after this bridge was built still takes
  // effect. It receives the runtime to fill; without a hook the inner bridge loads the page.
  if (auto load = GetPageHooks().loadPage) return load(ui_, pageFile);
  return inner_.LoadPage(pageFile);
}

// The caches: this process's.
void PageBridge::ClearFonts() { ResourceCache::ClearFonts(); }
// Reached without ui_ or inner_: clearing through one bridge clears the cache for every user of it
// in the process.
void PageBridge::ClearImages() { ResourceCache::ClearImages(); }
void PageBridge::ClearFiles() { ResourceCache::ClearFiles(); }

}  // namespace Corvanta::Frontend
