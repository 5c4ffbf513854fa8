/*
 * Refreshes the bridge's stored menu titles with the localized ones.
 */
#include "Corvanta/Frontend/Window/WindowBridge.h"

namespace Corvanta::Frontend::Window {

void WindowBridge::localizeMenus() { menuTitles_ = LocalizedMenuTitles(); }

}  // namespace Corvanta::Frontend::Window
