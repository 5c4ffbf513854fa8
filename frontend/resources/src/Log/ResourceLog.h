// The user interface's log of pictures, fonts and files that could not be used: one line each in
// "Logs/InstallerUI.log" (below the folder that holds the application). A damaged resource never
// stops the installer; this line is all it leaves.
#pragma once

namespace Corvanta::Frontend::Internal {

constexpr const char* kResourceLogName = "Logs/InstallerUI.log";

// One line (the format without a line end). Any thread.
void LogResource(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Corvanta::Frontend::Internal
