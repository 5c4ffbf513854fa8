#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"

namespace Corvanta::Frontend::Window {

void WindowBridge::ProgressSheetHide() {
  if (options_.progress && options_.progress->IsUp()) options_.progress->Hide();
}

}  // namespace Corvanta::Frontend::Window
