// The error sheet and the disc dialog of the window's bridge, made over its sheet layer (their
// requests: WindowBridgeRequests.cpp).
#include "Corvanta/Frontend/Window/DiscDialog.h"
#include "Corvanta/Frontend/Window/ErrorSheet.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Platform/Desktop.h"

namespace Corvanta::Frontend::Window {

void WindowBridge::MakeErrorSheets() {
  if (!options_.sheets) return;
  errorSheet_ = std::make_unique<ErrorSheet>(*options_.sheets, [](const std::string& address) {
    (void)Platform::OpenAddress(address.c_str());  // a link that does not open leaves the sheet as it is
  });
  discDialog_ = std::make_unique<DiscDialog>(*options_.sheets, loop_);
}

}  // namespace Corvanta::Frontend::Window
