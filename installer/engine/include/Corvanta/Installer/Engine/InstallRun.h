// The install run and its completion: the phases after the conflict check (preflight, execute, the
// commit, postflight), the install thread around them, and the main-thread end of every attempt.
//
// These work on the process's engine, installer state and progress stack. InstallThread runs on
// the install thread and reaches the user interface only through the bridge's main-thread calls and
// the messages box; OnInstallFinished, RollBack, ShowInstallCompletePage and PlaySoundOnMain run on
// the main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer {

// The phases with the commit between them, on the engine's flags and the process's file list;
// appends what they report to messages. True only when every phase, the commit and the postflight
// succeeded. Non-destructive mode stops before the commit.
[[nodiscard]] bool Install(InstallerEngine& engine, std::vector<InstallerStatus>& messages);

// The body of the install thread: the wait for the UI-data unpack (a failed unpack, shown by the
// unpack, fails the run before anything changes), progress display, Install, result texts and sound, the rollback
// of a failure (a committed run keeps what it committed), the messages box, then the hand-over to
// the main thread (OnInstallFinished, not waited for). A failed run counts as stopped, without the
// failure sound, only when a stop was asked for and no ERROR was met: the phases stop the engine
// on every failure of their own. Always reaches the hand-over. Returns 0.
int32_t InstallThread();

// The main-thread end of every attempt, also of one that failed before the install thread started:
// folder permissions or a rollback, the conditions, the completion page, the state reset, and the
// quit after an automatic install. Returns 0.
int32_t OnInstallFinished();

// Undoes the created objects with a fresh messages list and shows what it reports under
// "{InstallFailed}". After a commit nothing is undone (the conflict manager's rule).
void RollBack();

// Loads the completion page; a load ERROR is shown.
void ShowInstallCompletePage();

// Just before the commit: writes the install log as it stands into the file the pre-creation made
// for it, so that the commit puts the earlier runs' lines back in place at once. Without such a
// file it does nothing; a failed write is left to FlushInstallLog.
void WriteInstallLogBeforeCommit();

// After a successful run with new log lines: writes the install log to its file and empties it.
// A log that could not be written (the old one stays whole) is a WARNING in the result.
InstallerStatus FlushInstallLog(InstallerEngine& engine);

// A sound to play on the main thread; PlaySoundOnMain takes it over and frees it.
struct SoundOnMain {
  std::string name;
  int32_t volume = 0;
};
int32_t PlaySoundOnMain(SoundOnMain* record);

// How the latest install request ended, for a caller that must tell a cancel from a failure after
// the engine has been reset: the request sets it when it ends early, the install thread when the
// run ends.
enum class InstallOutcome : int32_t {
  kNone,       // no request yet
  kSucceeded,  // the run succeeded
  kFailed,     // the request or the run failed (or ended without a folder)
  kStopped,    // a stop request ended it before the point of no return, or a sheet was cancelled
  kDeclined,   // the licence was declined
};
InstallOutcome GetInstallOutcome();
void SetInstallOutcome(InstallOutcome outcome);

}  // namespace Corvanta::Installer
