/*
 * Hides the progress sheet, and does nothing when none exists or none is up.
 */
#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"

namespace Corvanta::Frontend::Window {

void WindowBridge::ProgressSheetHide() {
  if (progressSheet_ && progressSheet_->IsUp()) progressSheet_->Hide();
}

}  // namespace Corvanta::Frontend::Window
