// The sheets over the installer window that the engine's blocking requests show: the error sheet
// and the disc request. The window's bridge shows them on the main thread and runs the loop's
// modal mode until the sheet closes, handing it the window's events meanwhile.
//
// Main thread only. A Begin shows its sheet and returns; the sheet calls its `closed` function
// once, when it closes (from its events, its modal timers or a cancel). The texts and the vector
// stay valid until then.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Frontend::Window {

class WindowSheets {
 public:
  virtual ~WindowSheets() = default;

  // The message sheet (button2 null: one button); closed(1) for the first button, closed(2) for
  // the second or a cancel.
  virtual void BeginErrorSheet(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                               const char* button1, const char* button2, std::function<void(int32_t result)> closed) = 0;
  // Closes the message sheet that is up with 2; nothing when none is.
  virtual void CancelErrorSheet() = 0;
  // The disc request: closed(mount path in backslash form) once the volume is there, closed("")
  // when the user cancelled.
  virtual void BeginDiscRequest(const char* volumeName, const char* checkFile, const char* displayName,
                                std::function<void(const std::string& mountPath)> closed) = 0;
  // An event of the window while a sheet is up.
  virtual void HandleEvent(const Platform::Window::Event& event) = 0;
};

}  // namespace Corvanta::Frontend::Window
