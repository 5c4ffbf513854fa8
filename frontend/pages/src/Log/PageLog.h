// The page runtime's lines in the user interface's log, "Logs/InstallerUI.log" (below the folder
// that holds the application): what a page asked for that could not be done, and what the user
// was not shown.
#pragma once

namespace Corvanta::Frontend::Internal {

constexpr const char* kPageLogName = "Logs/InstallerUI.log";

// One line (the format without a line end). Any thread.
void LogPage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Corvanta::Frontend::Internal
