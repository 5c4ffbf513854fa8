// Named text log files for the whole program.
//
// A caller names a log type and a file; the module opens the file on demand (at most 16 at once),
// writes a header block at a file's first opening in a run, prefixes every entry with the UTC
// time of day, and a flush thread closes files that stayed open or idle too long. Relative names
// lie under the user's log folder (System::GetLogFolder). No log grows without bound: one that
// passes kMaxLogBytes keeps only its newest lines (BoundLogFile).
//
// The module's state and its mutex live for the whole process, so an entry racing Shutdown is
// either written completely before the files are closed, or dropped.
#pragma once
#include <cstdarg>
#include <cstdint>

namespace Corvanta::Log {

constexpr int kMaxOpenFiles = 16;

// A log that grows past kMaxLogBytes loses its older half: about kKeptLogBytes of its newest lines
// stay, behind a line that says so. A run of damaged reads logs hundreds of megabytes otherwise.
constexpr uint64_t kMaxLogBytes = uint64_t(8) << 20;
constexpr uint64_t kKeptLogBytes = kMaxLogBytes / 2;

// Cuts the log file at the path down to its newest lines when it is larger than kMaxLogBytes; the
// cut file replaces the old one whole (a temporary file, flushed, renamed over it). True when the
// file is within the bound or missing, or was cut; false (with an error record) when it is no
// regular file or could not be cut, and then it is left as it was.
[[nodiscard]] bool BoundLogFile(const char* path);

// Writes one entry; the module adds no line end. The caller's last error, system error and errno
// are left as they were, so an entry can be written on a failure path.
void Printf(int32_t type, const char* fileName, const char* format, ...) __attribute__((format(printf, 3, 4)));
void VPrintf(int32_t type, const char* fileName, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// Starts the module when needed, locks its mutex and makes sure the type's descriptor exists.
// False (and nothing locked) after shutdown.
[[nodiscard]] bool LockModule(int32_t type);
void UnlockModule();
// The module's shutdown hook: stops the flush thread, closes (and so flushes) every file.
// Entries after it are dropped.
void Shutdown();

// Receives the entries of type 4 in place of a file; null: they are dropped.
using TextCallback = void (*)(const char* fileName, const char* text);
void SetTextCallback(TextCallback callback);

}  // namespace Corvanta::Log
