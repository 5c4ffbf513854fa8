// Folder creation and file opening shared by the log files and the assertion reports.
#pragma once
#include <cstdio>
#include <string>

namespace Corvanta::Log::Internal {

// Creates the folder and its missing parents through the file API; the folders it made are
// left readable for everyone and writable only for their owner (never more than 0755).
bool CreateFolders(const std::string& folder);
// Opens a log file with an fopen mode ("a", "w", "r", with '+'), created 0644 under the umask.
// A symbolic link or anything else than a regular file at the path is refused.
FILE* OpenLogFile(const std::string& path, const char* mode);

}  // namespace Corvanta::Log::Internal
