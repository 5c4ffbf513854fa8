// The bridge's defaults: what a process without a user interface does, and the slot that holds
// the installed bridge.
#include "Corvanta/Installer/Foundation/Bridge.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Corvanta/Error.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/BridgeTesting.h"
#include "Corvanta/Platform/ConnectionName.h"
#include "Corvanta/System.h"
#include "Services/ServicesInternal.h"

namespace Corvanta::Installer {
namespace {
// Answers the installer's user-interface calls in a process without a window, and keeps the slot
// through which another bridge takes over. Work handed over runs on the calling thread or a
// detached one, sheets that ask for a choice are answered at once through their callback, errors
// go to the sheet presenter, and display and sound calls do nothing. The single-instance check
// does real work: it registers a name built from the product's symbols.
Internal::ServiceSlot<Bridge> slot;
Bridge& Default() {
  static Bridge bridge;
  return bridge;
}
// Set by the first check even when that check fails, so a failed registration is not tried again.
std::atomic<bool> instanceChecked{false};
}  // namespace

// The function has finished when this returns, so the wait flag makes no difference; a lock the
// caller holds is still held while it runs.
void Bridge::RunOnMainThread(ThreadFunction function, void* argument, bool) {
  if (function) function(argument);
}

void Bridge::BeginThread(ThreadFunction function, void* argument) {
  // Nothing joins the detached thread, so whatever the argument points to must live until the
  // function is done with it.
  if (function) std::thread(function, argument).detach();
}

int32_t Bridge::ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading, const char* button1,
                               const char* button2) {
  return GetSheetPresenter().ShowErrorSheet(results, heading, button1, button2);
}

void Bridge::CancelErrorDialog() { GetSheetPresenter().CancelErrorDialog(); }

std::string Bridge::RequestCD(const char* volumeName, const char* checkFile, const char*) {
  // One lookup without waiting for a disc; the display name is unused because nobody is prompted.
  return FindVolumeByName(volumeName, checkFile);
}

void Bridge::ShowPathSheet(const char*, const char*, const char* appendFolder, uint64_t, int32_t,
                           PathSheetCallback callback) {
  // The callback runs before this returns, and a null appendFolder reaches it as empty text.
  if (callback) callback(nullptr, appendFolder ? appendFolder : "", true);
}

void Bridge::ShowRtfSheet(const char*, const char*, const char*, RtfSheetCallback callback, bool) {
  if (callback) callback(2);
}

void Bridge::ProgressSheetShow(const char*) {}
void Bridge::ProgressSheetUpdateBar(float, const char*) {}
void Bridge::ProgressSheetSetMessage(const char*) {}
void Bridge::ProgressSheetDisableStop() {}
void Bridge::ProgressSheetHide() {}
void Bridge::SetProgressValue(float, int32_t) {}
// The default SetWidgetText and HideWidget ignore their widget, so this null can be handed
// straight back to them.
Widget* Bridge::GetPercentTextWidget(int32_t) { return nullptr; }
Widget* Bridge::GetProgressTextWidget(int32_t) { return nullptr; }
void Bridge::SetWidgetText(Widget*, const char*, const char*, bool) {}
void Bridge::SetBusy(bool) {}
Widget* Bridge::GetCancelInstallWidget() { return nullptr; }
void Bridge::HideWidget(Widget*) {}
bool Bridge::IsRedirectAfterInstall() { return false; }
Widget* Bridge::GetSlideshowWidget() { return nullptr; }
void Bridge::UpdateWidgetStates(int32_t, int32_t, Widget*, bool) {}
void Bridge::ProcessPageRequests(bool) {}
void Bridge::ClearPage() {}
void Bridge::FolderAccepted() {}
void Bridge::EndPendingCommand() {}
void Bridge::StopSlideshowMovie() {}

InstallerStatus Bridge::LoadPage(const char* pageFile) {
  // A warning stays below kError, so callers that stop only at errors carry on without the page.
  return InstallerStatus::MakeWarning(FormatString("No window to show the page %s", pageFile ? pageFile : ""));
}

void Bridge::localizeMenus() {}
InstallerStatus Bridge::SoundPlayNamed(const char*, bool, int32_t) { return InstallerStatus(); }
void Bridge::SoundPlayFile(const char*, bool, bool, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Bridge::SoundStopFile(const char*) {}
void Bridge::SoundPauseAll() {}
void Bridge::SoundResumeAll(bool) {}
void Bridge::SoundToggleMute() {}
bool Bridge::SoundIsMuted() { return false; }
void Bridge::SoundShutdown() {}
void Bridge::ClearFonts() {}
void Bridge::ClearImages() {}
void Bridge::ClearFiles() {}
void Bridge::NotifyInstallFinished(const char*, const char*) {}
void Bridge::RequestQuit() {}

bool Bridge::IsAlreadyRunning() {
  // The exchange reads and sets in one step, so of several threads only one goes on to register;
  // later calls answer false even when the first answered true.
  if (instanceChecked.exchange(true)) return false;
  // The guard's scope is a folder only this user can write, so that no other user can take the
  // name first; a caller with a runtime folder of its own (each test run) has its own scope.
  std::string folder;
  if (!System::GetUserFolder(System::Folder::kRuntime, &folder)) {
    std::fprintf(stderr, "IsAlreadyRunning - no private folder for the instance check of \"%s\": %s; running anyway\n",
                 GetInstanceName().c_str(), Error::GetRecords() ? Error::GetRecords()->text : "unknown");
    return false;
  }
  switch (Platform::RegisterConnectionName(folder, GetInstanceName())) {
    case Platform::NameRegistration::kRegistered:
      return false;
    case Platform::NameRegistration::kTaken:
      // Without a window to bring to the front, the user is told why nothing happens.
      std::fprintf(stderr, "\"%s\" is running already: this one quits, so that one installer at a time changes the install.\n",
                   GetInstanceName().c_str());
      return true;
    case Platform::NameRegistration::kFailed:
      break;
  }
  // Without the guard two installers could run at once; refusing to run at all would be worse.
  std::fprintf(stderr, "IsAlreadyRunning - cannot register \"%s\": %s; running anyway\n", GetInstanceName().c_str(),
               std::strerror(errno));
  return false;
}

std::string GetInstanceName() {
  // With ApplicationName expanding to "Tool" the result is "(Corvanta Entertainment) Tool
  // Installer"; without that symbol ProductName fills the same place. Registration and release
  // each build the name anew, so these symbols must not change in between.
  const char* key = InstallerProductData.HasSymbol("ApplicationName") ? "{ApplicationName}" : "{ProductName}";
  return "(Corvanta Entertainment) " + InstallerProductData.Expand(key) + " Installer";
}

void Testing::ResetInstanceCheck() {
  // The name is released before the flag is cleared: in the other order another thread could
  // register it in between and lose it to this release.
  Platform::ReleaseConnectionName(GetInstanceName());
  instanceChecked.store(false);
}

void SetBridge(Bridge* bridge) { slot.Set(bridge); }
Bridge& GetBridge() { return slot.Get(Default()); }

}  // namespace Corvanta::Installer
