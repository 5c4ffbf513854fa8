// The character a key event offers to the page's hotkeys (InstallerUI::FindWidgetByHotkey).
// Any thread.
#pragma once
#include <cstdint>

#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Frontend::Window {

// A typed character up to 255 is itself; one above finds no hotkey (0), so that 'Ł' (U+0141)
// never fires the hotkey 'A'. Escape is 27, Return 13 and Backspace 127, as the keys' own
// characters; every other event is 0.
uint8_t HotkeyCharacter(const Platform::Window::Event& event);

}  // namespace Corvanta::Frontend::Window
