// Replacement installers: a newer installer stored on this computer for this installer's product,
// locale and version takes over at start-up, and is launched with this installer's arguments when
// it quits. Also the replacement log and the slot of a replacement download, which nothing starts.
//
// A replacement lies in the shared user-data folder, which other users may reach: one is run only
// when the bundle, everything in it and every folder from the shared folder down to it belong to
// root or to the user the installer runs for, and no one else may write to them. Any other one is
// logged and ignored.
//
// Main thread (start-up, the quit paths, shutdown); CancelReplacementDownload from any thread.
#pragma once
#include <string>
#include <vector>

namespace Corvanta::Installer {

// "{ProductCode}" of Symbols when Symbols defines it (even as ""), else "{ProductTypeCode}" of the
// product definitions when they define it, else "".
std::string GetReplacementProductCode();
// <shared folder>/Corvanta Entertainment/InstallerReplacements/<product code>/<locale code>; ""
// when the shared folder cannot be found or a code is no plain folder name.
std::string GetReplacementFolder(const std::string& productCode, const std::string& localeCode);
// The replacement folder, this installer's own version and "Installer.app", when something exists
// there; else "".
std::string GetReplacementInstallerPath(const std::string& productCode);

// The replacement log, worked out once per run: "InstallerReplacement.log" in the
// InstallerReplacements folder, or the bare name (beside the installer's other logs) when the
// shared folder cannot be found or a folder on the way is someone else's.
const std::string& GetReplacementLogPath();
// Writes the text as one entry of the replacement log.
void ReplacementLog(const char* text);

// True when a replacement that may be run was found; the hand-over is then logged and this
// installer's instance name given up, so that the replacement can take it.
[[nodiscard]] bool FindReplacementInstaller();
// When a replacement was found, notes it and asks the user interface to quit; true then.
[[nodiscard]] bool TryLaunchReplacementInstaller();
// Launches the replacement chosen at start-up (checked again) with this installer's arguments;
// false when none was chosen or it could not be started (logged).
[[nodiscard]] bool LaunchReplacementInstaller();

// The replacement's arguments, one per line: this process's arguments after the program, without
// double quotes, then "--path=<bundle path>" unless one began with "--path=" (any case) or the
// bundle path is empty.
std::string BuildReplacementArguments();
// The same for the given argument vector (the program first).
std::string BuildReplacementArguments(const std::vector<std::string>& arguments);

// Sets the quitting flag and waits for a download thread that runs. Nothing in this installer
// starts one, so the quit paths always go on to LaunchReplacementInstaller.
void CancelReplacementDownload();
bool IsReplacementDownloadRunning();

}  // namespace Corvanta::Installer
