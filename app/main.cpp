// The installer program: the application's work around the engine (start-up, the automatic install,
// the quit and the clean-up at exit) and the choice of its loop. With a display (DISPLAY or
// WAYLAND_DISPLAY named, and SDL's video starting there) the pages show in a window and the loop is
// the window's; otherwise the loop is the headless bridge's, which ticks the real pages and composes
// them into a frame without a window at 60 Hz. The choice is said on the standard error stream.
//
// Every option comes from the command line through start-up, which rejects what it does not know.
// Exit status: 0 success, 1 failure, 2 a cancel, a declined licence or a window closed without an
// install.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Frontend/Pages/HeadlessView.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageBridge.h"
#include "Corvanta/Frontend/Pages/PageServices.h"
#include "Corvanta/Frontend/Window/ApplicationDelegate.h"
#include "Corvanta/Frontend/Window/WindowSession.h"
#include "Corvanta/Installer/Engine/DataUnpacking.h"
#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Thread.h"

namespace {

namespace Installer = Corvanta::Installer;

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kCancelled = 2;

// The page's frame, as the window's view timer ticks it.
constexpr int64_t kFramePeriodMs = 16;
// How often the loop looks for Ctrl-C while nothing is posted.
constexpr int64_t kSignalPollMs = 100;
// After the install thread has handed the run over, its end on the main thread is already posted;
// this only bounds the wait should it never ask to quit.
constexpr int64_t kFinishGraceMs = 5000;
// A replacement download is waited for this long before the program ends without it.
constexpr int kDownloadWaitSteps = 600;  // of 100 ms

// The quit of the program, from the start-up's refusal or from a request to quit (the end of an
// automatic install, a replacement installer taking over): stop the engine, tear the data files
// down and start a replacement installer if one was chosen. Runs once, whichever asks first.
std::once_flag quitOnce;
std::atomic<bool> replacementLaunched{false};

void QuitSequence() {
  std::call_once(quitOnce, [] {
    Installer::GetInstallerEngine().Stop();
    Installer::DataFileMap::Destroy();
    for (int step = 0; step < kDownloadWaitSteps && Installer::IsReplacementDownloadRunning(); ++step)
      (void)Corvanta::Thread::SleepMs(100);
    if (Installer::LaunchReplacementInstaller()) replacementLaunched = true;
  });
}

// Ctrl-C is blocked in every thread and taken from the loop, so that no thread is interrupted in a
// call; it asks the engine to stop, which the engine ignores past the point of no return.
void BlockInterrupt(sigset_t* interrupt) {
  sigemptyset(interrupt);
  sigaddset(interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, interrupt, nullptr);
}

bool InterruptTaken(const sigset_t& interrupt) {
  const timespec now{0, 0};
  return sigtimedwait(&interrupt, nullptr, &now) == SIGINT;
}

void StopInstall() {
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  if (engine.IsPastPointOfNoReturn()) {
    std::fprintf(stderr, "corvanta-installer: the install is past the point of no return and goes on.\n");
    return;
  }
  std::fprintf(stderr, "corvanta-installer: stopping the install.\n");
  engine.Stop();
}

void TakeInterrupt(const sigset_t& interrupt) {
  if (InterruptTaken(interrupt)) StopInstall();
}

// Runs the bridge's loop while the install request or its run is under way, and until the end of
// the run on the main thread has asked to quit (the automatic install always does).
void RunInstallLoop(Corvanta::Frontend::HeadlessBridge& bridge, const sigset_t& interrupt) {
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  if (!engine.IsInstallRunning()) {
    // The request ended without an install (a declined licence, a refused folder): nothing more
    // will be posted but what it left.
    bridge.Pump();
    return;
  }
  while (engine.IsInstallRunning() && !bridge.QuitRequested()) {
    TakeInterrupt(interrupt);  // first: one that came during start-up or the request is taken at once
    (void)bridge.RunUntil([&] { return !engine.IsInstallRunning() || bridge.QuitRequested(); }, kSignalPollMs);
  }
  (void)bridge.RunUntil([&] { return bridge.QuitRequested(); }, kFinishGraceMs);
  bridge.Pump();
}

// The end of every run: shutdown, then the temporary data and stale folders it listed. The licence
// starts unpacking the installer's data, and a request that ends there (a declined licence) leaves
// that thread running: it must be done before its folder is listed and the process ends under it.
void EndProgram() {
  (void)Installer::WaitForUIDataUnpack();
  Installer::ShutdownInstaller();
  Installer::InstallerProcessDeleteAtExitList();
}

// The result in one line (a stopped run shows no messages of its own), and the exit status.
int ReportResult() {
  const char* said = "the install failed";
  int status = kFailed;
  switch (Installer::GetInstallOutcome()) {
    case Installer::InstallOutcome::kSucceeded:
      said = "the install succeeded";
      status = kSucceeded;
      break;
    case Installer::InstallOutcome::kStopped:
      said = "the install was stopped; nothing was changed";
      status = kCancelled;
      break;
    case Installer::InstallOutcome::kDeclined:
      said = "the licence was declined; nothing was installed";
      status = kCancelled;
      break;
    case Installer::InstallOutcome::kNone:
      said = "nothing was installed";
      break;
    case Installer::InstallOutcome::kFailed:
      break;
  }
  std::printf("corvanta-installer: %s.\n", said);
  return status;
}

// What the tests' build of the program (tests/UiInstaller.cpp) watches; empty in the program.
struct ProgramHooks {
  std::function<void(bool window)> choice;
  Corvanta::Frontend::Window::WindowSession::Hooks window;
};
ProgramHooks programHooks;

int RunHeadless(const sigset_t& interrupt) {
  Corvanta::Frontend::HeadlessBridge bridge;
  // The real pages, without a window: the page bridge answers the engine's page calls and hands
  // the rest (and the progress, for the progress line) to the headless bridge.
  Corvanta::Frontend::HeadlessView view;
  // The window's size before a page gives it one: a page without a backdrop never does.
  view.SetWindowSize({640, 480});
  Corvanta::Frontend::InstallerUI& ui = Corvanta::Frontend::GetInstallerUI();
  ui.SetView(&view);
  Corvanta::Frontend::PageBridge pages(ui, bridge);
  Installer::SetBridge(&pages);
  bridge.SetTicker(kFramePeriodMs, [&ui] {
    (void)ui.Tick();
    (void)ui.ComposeFrame();  // false: the install's frame rate refused this one
  });
  struct Uninstall {
    ~Uninstall() {
      Installer::SetBridge(nullptr);
      Corvanta::Frontend::GetInstallerUI().SetView(nullptr);
    }
  } uninstall;
  bridge.SetQuitSequence(QuitSequence);

  if (!Installer::StartupInstaller()) {
    // The reason has been shown, unless a replacement installer takes over. The program ends as
    // any other: what start-up unpacked goes too.
    QuitSequence();
    bridge.Stop();
    EndProgram();
    return replacementLaunched ? kSucceeded : kFailed;
  }
  Installer::AutostartAfterLaunch();
  if (Installer::GetInstallOutcome() == Installer::InstallOutcome::kNone)
    std::fprintf(stderr,
                 "corvanta-installer: nothing to install without a window; name the install folder with "
                 "--destination=DIR.\n");
  RunInstallLoop(bridge, interrupt);
  QuitSequence();
  bridge.Stop();

  EndProgram();
  return ReportResult();
}

// The window's run: its loop takes the pages' clicks and keys until something asks to quit (an
// exit button, the window's close button, the end of an automatic install). Ctrl-C keeps the
// headless rule: a stop request during an install, a quit otherwise.
int RunWindow(Corvanta::Frontend::Window::WindowSession& window, const sigset_t& interrupt) {
  window.SetQuitSequence(QuitSequence);
  window.Loop().AddTimer(uint32_t(kSignalPollMs) * 1000u, Corvanta::Frontend::Window::RunLoop::Mode::kDefault,
                         [&interrupt] {
                           if (!InterruptTaken(interrupt)) return;
                           if (Installer::GetInstallerEngine().IsInstallRunning()) StopInstall();
                           else Installer::InstallerRequestQuit();
                         });
  if (!Installer::StartupInstaller()) {
    QuitSequence();
    window.Close();
    EndProgram();
    return replacementLaunched ? kSucceeded : kFailed;
  }
  Installer::AutostartAfterLaunch();
  window.Run();
  QuitSequence();
  window.Close();

  EndProgram();
  const bool requested = Installer::GetInstallOutcome() != Installer::InstallOutcome::kNone;
  const int status = ReportResult();
  // Closed without asking for an install: nothing was installed, as after a cancel.
  return requested ? status : kCancelled;
}

}  // namespace

int main() {
  sigset_t interrupt;
  BlockInterrupt(&interrupt);  // before any thread exists: they all inherit the mask
  Corvanta::Frontend::Window::ApplicationDelegate::BlockTerminateSignal();  // the window's loop takes it
  Corvanta::Frontend::InstallPageServices();

  std::string why;
  std::unique_ptr<Corvanta::Frontend::Window::WindowSession> window = Corvanta::Frontend::Window::WindowSession::Open(
      Corvanta::Frontend::GetInstallerUI(), &why, programHooks.window);
  if (programHooks.choice) programHooks.choice(window != nullptr);
  if (!window) {
    std::fprintf(stderr, "corvanta-installer: no window (%s): running headless.\n", why.c_str());
    Corvanta::Frontend::Window::ApplicationDelegate::UnblockTerminateSignal();  // it ends the program, as before
    return RunHeadless(interrupt);
  }
  std::fprintf(stderr, "corvanta-installer: showing the installer in a window.\n");
  return RunWindow(*window, interrupt);
}
