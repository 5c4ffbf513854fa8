/*
 * Reduces a window event to one hotkey byte: typed text by its character, three special keys by
 * fixed codes, anything else 0.
 */
#include "Corvanta/Frontend/Window/Hotkeys.h"

namespace Corvanta::Frontend::Window {

using Platform::Window::Event;
using Platform::Window::Key;

uint8_t HotkeyCharacter(const Event& event) {
  // Cutting a larger character down to a byte would hit the wrong hotkey: 0x141 would become 0x41,
  // 'A'.
  if (event.kind == Event::kText) return event.character <= 0xFF ? uint8_t(event.character) : 0;
  if (event.kind != Event::kKey) return 0;
  switch (event.key) {
    case Key::kEscape: return 27;
    case Key::kReturn: return 13;
    case Key::kBackspace: return 127;
    default: return 0;
  }
}

}  // namespace Corvanta::Frontend::Window
