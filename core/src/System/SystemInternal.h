// Shared pieces of the system-information module.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/System.h"

namespace Corvanta::System::Internal {

// Reads a named value from the installed source (the machine's own by default).
bool ReadValue(const char* name, uint64_t* value);
// The machine's own values: /proc/cpuinfo, /sys/devices/system/cpu and sysconf.
bool ReadMachineValue(const char* name, uint64_t* value);
// A value of /proc/cpuinfo text as the kernel's named values give it.
bool CpuInfoValue(const std::string& cpuinfo, const char* name, uint64_t* value);

// The running executable's path from /proc/self/exe.
bool ExecutablePath(std::string* out);
// The program a /proc/<pid>/exe link names, without the " (deleted)" mark of a replaced file.
bool ProgramPathOfLink(const char* link, std::string* out);
bool MainBundlePath(std::string* out);
// Writes the bytes to a temporary file in the same folder, flushes it and renames it over path.
bool WriteFileAtomically(const std::string& path, const char* bytes, size_t size);
// Writes every byte and flushes them to the disk; 0 or the errno value of what failed.
int WriteAllAndSync(int fd, const char* bytes, size_t size);
// The per-user temporary folder of a user (whether it exists or not).
std::string TemporaryFolderPathOf(uint32_t userId);
// As WriteFileAtomically, the file named `name` in the temporary folder of another user, made for
// that user when missing; folder and file belong to that user. For a root launcher.
bool WriteUserTemporaryFile(uint32_t userId, uint32_t groupId, const std::string& name, const char* bytes,
                            size_t size);
// Reads a whole file of at most maxSize bytes.
bool ReadWholeFile(const char* path, std::string* out, size_t maxSize);

// The file that holds the arguments saved by the given process.
bool SavedArgumentsPath(uint32_t processId, std::string* out);
std::string LoadSavedArgumentsOf(uint32_t launcherProcessId, const std::string& bundlePath);
// Builds the list from raw arguments plus (when not null) the saved argument text.
void BuildArgumentList(const std::vector<std::string>& raw, const char* saved, ArgumentList* list);
// The location and name a running program is known by (its bundle, else its executable).
bool ProcessMatches(const char* location, const char* given, bool byName);

}  // namespace Corvanta::System::Internal
