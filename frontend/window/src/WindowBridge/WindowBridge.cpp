/*
 * Connects the installer to its window: functions for the main thread and quit requests end up at
 * the run loop. The constructor makes sure a presenter exists, falling back to its own, and then
 * builds the sheets. A quit runs the quit sequence, raises the flag and stops the loop, in that
 * order; mutex_ guards the sequence and the flag.
 */
#include "Corvanta/Frontend/Window/WindowBridge.h"

#include "Corvanta/Frontend/Window/DiscDialog.h"
#include "Corvanta/Frontend/Window/ErrorSheet.h"
#include "Corvanta/Frontend/Window/FolderSheet.h"
#include "Corvanta/Frontend/Window/LicenceSheet.h"
#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Frontend::Window {

WindowBridge::WindowBridge(RunLoop& loop, Options options) : loop_(loop), options_(options) {
  if (!options_.presenter) {
    ownPresenter_ = std::make_unique<ScriptedPresenter>();
    options_.presenter = ownPresenter_.get();
  }
  MakeErrorSheets();
  MakeFolderSheets();
}

WindowBridge::~WindowBridge() = default;

void WindowBridge::SetQuitSequence(std::function<void()> sequence) {
  std::lock_guard<std::mutex> hold(mutex_);
  quitSequence_ = std::move(sequence);
}

bool WindowBridge::QuitRequested() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return quit_;
}

void WindowBridge::RunOnMainThread(Installer::ThreadFunction function, void* argument, bool wait) {
  loop_.Post([function, argument] { function(argument); }, wait);
}

void WindowBridge::RequestQuit() {
  if (Installer::GetInstallerEngine().IsInstallRunning()) {
    // The install must be stopped first (its progress display offers that): only the window says no.
    if (options_.backend) options_.backend->Flash();
    return;
  }
  std::function<void()> sequence;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (quit_) return;
    // Taken out under the lock and run after its release, so the sequence may call QuitRequested
    // without a deadlock, and a second request arriving meanwhile finds nothing to run.
    sequence.swap(quitSequence_);
  }
  if (sequence) sequence();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    quit_ = true;
  }
  loop_.Stop();
}

}  // namespace Corvanta::Frontend::Window
