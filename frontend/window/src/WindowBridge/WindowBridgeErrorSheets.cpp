// The error sheet and the disc dialog of the window's bridge: the window's own sheets when asked
// for on the main thread; from other threads the paths of a run without them.
#include "Corvanta/Frontend/Window/DiscDialog.h"
#include "Corvanta/Frontend/Window/ErrorSheet.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Platform/Desktop.h"

namespace Corvanta::Frontend::Window {

void WindowBridge::MakeErrorSheets() {
  if (!options_.sheets) return;
  errorSheet_ = std::make_unique<ErrorSheet>(*options_.sheets, [](const std::string& address) {
    (void)Platform::OpenAddress(address.c_str());  // a link that does not open leaves the sheet as it is
  });
  discDialog_ = std::make_unique<DiscDialog>(*options_.sheets, loop_);
}

int32_t WindowBridge::ShowErrorSheet(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                                     const char* button1, const char* button2) {
  if (errorSheet_ && loop_.IsMainThread()) return errorSheet_->Show({&results, heading, button1, button2});
  Installer::SheetPresenter& presenter = options_.messages ? *options_.messages : Installer::GetSheetPresenter();
  return presenter.ShowErrorSheet(results, heading, button1, button2);
}

void WindowBridge::CancelErrorDialog() {
  if (errorSheet_ && loop_.IsMainThread() && errorSheet_->IsUp()) return errorSheet_->Cancel();
  Installer::SheetPresenter& presenter = options_.messages ? *options_.messages : Installer::GetSheetPresenter();
  presenter.CancelErrorDialog();
}

std::string WindowBridge::RequestCD(const char* volumeName, const char* checkFile, const char* displayName) {
  if (discDialog_ && loop_.IsMainThread()) return discDialog_->Show({volumeName, checkFile, displayName});
  return Installer::Bridge::RequestCD(volumeName, checkFile, displayName);
}

}  // namespace Corvanta::Frontend::Window
