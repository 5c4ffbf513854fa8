// The SDL2 backend: one window of the page's size, not resizable, drawn through its surface (no
// GPU), so a software X server such as Xvfb takes the same path as a desktop. Keys come from
// SDL's key events (Escape, Return, Backspace, Delete, Ctrl-X/C/V/A), characters from its text input.
//
// SDL's video is started by Create and stopped when the backend goes; one backend at a time.
#pragma once
#include <memory>

#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Platform::Window {

std::unique_ptr<Backend> MakeSdlBackend();

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY not empty).
bool DisplayNamed();

}  // namespace Corvanta::Platform::Window
