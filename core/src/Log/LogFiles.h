// Folder creation and file opening shared by the log files and the assertion reports.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace Corvanta::Log::Internal {

// Creates the folder and its missing parents through the file API; the folders it made are
// left readable for everyone and writable only for their owner (never more than 0755).
bool CreateFolders(const std::string& folder);
// Opens a log file with an fopen mode ("a", "w", "r", with '+'), created 0644 under the umask.
// A symbolic link or anything else than a regular file at the path is refused.
FILE* OpenLogFile(const std::string& path, const char* mode);
// When the file at the path is larger than maxBytes, replaces it by its lines that start within
// its last keepBytes, behind a line that says older ones were removed; the replacement is written
// to a temporary file beside it, flushed and renamed over it. True when nothing had to be done.
bool CutLogFile(const std::string& path, uint64_t maxBytes, uint64_t keepBytes);
// Hands what the open log files still buffer to the system, so that it outlives an abrupt end of
// the process; the files stay open. Waits at most lockWaitMs for the module's lock (its holder may
// be stuck behind the reason for that end); false when it could not be had.
bool FlushOpenFiles(uint32_t lockWaitMs);

}  // namespace Corvanta::Log::Internal
