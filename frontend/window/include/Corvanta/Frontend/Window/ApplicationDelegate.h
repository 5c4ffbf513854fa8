// The application delegate: the window program's glue between the window and the installer. At
// start it raises the soft limit on open files, takes the bundle's name into the application
// menu's titles and, unless hidden processing or an agent's port is asked for, raises and focuses
// the window. In the window's events it takes the keys of the menu items that act here (Ctrl-Q
// quits, Ctrl-W closes the window, which asks to quit as its close button does, Ctrl-M minimises),
// every one refused during an install with a flash of the window, and a file dropped on the
// window (InstallerSetOpenedPath). SIGTERM asks to quit as the close button does.
//
// The backend and loop are borrowed. Main thread only, but for the signal's blocking.
#pragma once
#include <signal.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Frontend::Window {

class ApplicationDelegate {
 public:
  // How often a SIGTERM is looked for.
  static constexpr uint32_t kSignalPollUs = 100000;

  // The bundle is the program's own (Corvanta::System::GetMainBundlePath) when the path is empty.
  ApplicationDelegate(Platform::Window::Backend& backend, RunLoop& loop, std::string bundlePath = {});
  ~ApplicationDelegate();
  ApplicationDelegate(const ApplicationDelegate&) = delete;
  ApplicationDelegate& operator=(const ApplicationDelegate&) = delete;

  // Blocks SIGTERM in the calling thread and every thread it starts later, so that the loop takes
  // it: call it first in main(), before any thread exists. Any thread.
  static void BlockTerminateSignal();
  // Gives it back to its default, for a program that runs without the window after all: one that
  // came meanwhile ends it now.
  static void UnblockTerminateSignal();

  // awakeFromNib's steps: the open-files limit, the bundle's name, the application menu.
  void AwakeFromNib();
  // After the window is shown: raised and focused unless the options hiddenProcessing or
  // hiddenagentcommport hold a non-zero number; from then on a SIGTERM asks to quit.
  void DidFinishLaunching();
  // One event of the window, before the installer's view: true when the delegate took it.
  [[nodiscard]] bool HandleEvent(const Platform::Window::Event& event);
  // Takes a pending SIGTERM (blocked by BlockTerminateSignal) and asks to quit.
  void TakeTerminateSignal();

  const std::string& BundleName() const { return bundleName_; }
  const std::vector<std::string>& ApplicationMenu() const { return applicationMenu_; }

 private:
  Platform::Window::Backend& backend_;
  RunLoop& loop_;
  std::string bundlePath_;
  std::string bundleName_;
  std::vector<std::string> applicationMenu_;
  int32_t signalTimer_ = 0;
};

// False when the options hiddenProcessing or hiddenagentcommport hold a number other than 0.
bool ComesToFront();
// Raises the soft limit on open files to the hard limit; false when it cannot be read or set.
bool RaiseOpenFilesLimit();

}  // namespace Corvanta::Frontend::Window
