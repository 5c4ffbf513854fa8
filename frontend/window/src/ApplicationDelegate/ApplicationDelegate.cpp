#include "Corvanta/Frontend/Window/ApplicationDelegate.h"

#include <pthread.h>
#include <time.h>

#include "Corvanta/Frontend/Window/Menus.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Version.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/System.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::Event;
using Platform::Window::Key;

constexpr int32_t kBundlePathCapacity = 1024;

sigset_t TerminateSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

ApplicationDelegate::ApplicationDelegate(Platform::Window::Backend& backend, RunLoop& loop, std::string bundlePath)
    : backend_(backend), loop_(loop), bundlePath_(std::move(bundlePath)) {}

ApplicationDelegate::~ApplicationDelegate() {
  if (signalTimer_) loop_.RemoveTimer(signalTimer_);
}

void ApplicationDelegate::BlockTerminateSignal() {
  const sigset_t set = TerminateSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ApplicationDelegate::UnblockTerminateSignal() {
  const sigset_t set = TerminateSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void ApplicationDelegate::AwakeFromNib() {
  (void)RaiseOpenFilesLimit();  // a large install opens many files; the old limit still serves most
  if (bundlePath_.empty()) {
    char path[kBundlePathCapacity];
    if (System::GetMainBundlePath(path, sizeof path)) bundlePath_ = path;
  }
  bundleName_.clear();
  (void)Installer::Version::ReadBundleInfoString(bundlePath_, "CFBundleName", &bundleName_);  // none: no name
  applicationMenu_ = ApplicationMenuTitles(bundleName_);
}

void ApplicationDelegate::DidFinishLaunching() {
  if (ComesToFront()) backend_.Raise();
  // With leeway: the page's frames wake the loop anyway, and the poll goes with one of them.
  if (!signalTimer_)
    signalTimer_ = loop_.AddTimer(kSignalPollUs, RunLoop::Mode::kDefault, [this] { TakeTerminateSignal(); },
                                  kSignalPollUs / 2);
}

bool ApplicationDelegate::HandleEvent(const Event& event) {
  if (event.kind == Event::kDrop) {
    Installer::InstallerSetOpenedPath(event.path.c_str());
    return true;
  }
  if (event.kind != Event::kKey) return false;
  if (event.key != Key::kQuit && event.key != Key::kCloseWindow && event.key != Key::kMinimiseWindow) return false;
  // The items are disabled during an install: the install must be stopped first, and nothing of
  // the quit sequence may run meanwhile.
  if (Installer::GetInstallerEngine().IsInstallRunning()) {
    backend_.Flash();
    return true;
  }
  if (event.key == Key::kMinimiseWindow)
    backend_.Minimise();
  else
    Installer::InstallerRequestQuit();  // Quit, and Close as the close button asks
  return true;
}

void ApplicationDelegate::TakeTerminateSignal() {
  const sigset_t set = TerminateSet();
  const timespec now{0, 0};
  if (sigtimedwait(&set, nullptr, &now) == SIGTERM) Installer::InstallerRequestQuit();
}

}  // namespace Corvanta::Frontend::Window
