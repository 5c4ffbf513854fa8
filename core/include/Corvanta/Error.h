// The per-thread last error code and the chain of the newest 16 error records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Corvanta::Error {

// Categories of the records.
enum Category : uint32_t {
  kCategoryFile = 1,        // file-system request API and its layers
  kCategoryLockFile = 2,    // lock files of the streaming storage
  kCategoryArchive = 4,     // the archive library
  kCategoryStreamingOpen = 20,
  kCategoryDownload = 21,
  kCategoryPartialFile = 22,
};

// Codes of the file-system layers (category 1); failing system calls report errno + 100.
enum FileCode : uint32_t {
  kFileNotFound = 2,
  kOpenFailed = 4,
  kWroteNothing = 6,
  kEndOfFile = 7,
  kBadArgument = 8,          // also: bad file mode in an open
  kNotSupported = 9,         // also: slow preallocation failed
  kRangeError = 10,
  kDiskFull = 11,            // ENOSPC while positioning or cutting a file
  kSystemErrorBase = 100,
};

// Codes of the lock files (category 2).
enum LockFileCode : uint32_t {
  kLockFileNotCreated = 3,   // a lock file could not be created
};

// Codes of the archive library (category 4, and its process-wide last error).
enum ArchiveCode : uint32_t {
  kArchiveNoCode = 0,                // a record without a code
  kArchiveFileNotFound = 2,          // archive path or archived name not found
  kArchiveCipherKey = 4,             // the Salsa20 layer refused its key
  kArchiveInvalidHandle = 6,         // unknown or stale handle
  kArchiveNotEnoughMemory = 8,       // no scratch memory for a coder
  kArchiveRangeError = 10,           // read outside an aligned unit
  kArchiveEndOfFile = 38,            // a read at or past the end, or shorter than asked
  kArchiveInvalidParameter = 87,
  kArchiveIoFailed = 104,            // data not read, written, opened or removed; handler disabled
  kArchiveNotArchive = 108,
  kArchiveCorrupt = 131,             // corrupt delta, metadata or patch data
  kArchiveBadPathname = 161,
  kArchiveFileInvalid = 1006,        // failed verification, decompression, patching, create or open
  kArchiveNotAuthenticated = 1244,
  kArchiveCannotCreateCopyFile = 2001,
  kArchiveCopyReadFailed = 2002,
  kArchiveCopyWriteFailed = 2003,
  kArchiveOpenFailed = 2012,         // the archive file could not be opened
  kArchiveNotLocal = 2100,           // data not held locally, or its download failed
  kArchiveInitTables = 2200,         // tables failed to load at open
  kArchiveOutOfHandles = 2201,       // all 256 slots in use
};

// What a program launch ended with (Process::LaunchResult::error); no error record carries them.
enum LaunchCode : int32_t {
  kLaunchNoError = 0,       // also left by a failure of the application route
  kLaunchNoProgram = 1,     // nothing at the path, a bundle without executable, a path too long
  kLaunchArguments = 2,     // administrator route: more than 49 arguments
  kLaunchStartFailed = 3,
  kLaunchDenied = 5,        // administrator route: refused or cancelled
  kLaunchTimedOut = 6,
  kLaunchCancelled = 7,
};

// What Net::TranslateError gives beside 0 and errno values.
enum NetCode : int32_t {
  kNetInProgress = 9000,    // a connect that goes on in the background
  kNetWouldBlock = 9001,    // a send or receive that would have to wait
};

struct Record {
  Record* next;       // next older record
  int32_t index;      // grows by one for every record pushed
  char* formatted;    // "[%d] err=%d text=%s\n" + the older history, at most 4095 characters
  char* text;         // the whole message
  uint32_t code;
  uint32_t category;
};

struct ThreadState {
  uint32_t lastError;
  int32_t systemError;
  Record* records;
};

// A copy of a record's values that stays valid whatever is reported later.
struct RecordCopy {
  int32_t index;
  uint32_t code;
  uint32_t category;
  std::string text;
};

// Pushes a record on the calling thread's chain; does not change the last error.
void Report(uint32_t code, const char* text, uint32_t category);
uint32_t GetLastError();
void SetLastError(uint32_t code);
int32_t GetSystemError();
void SetSystemError(int32_t errnoValue);
// The calling thread's newest record, or null; the chain stays owned by the thread.
Record* GetRecords();
// Appends copies of every record of the category, newest first; true when one was appended.
bool CollectRecords(const Record* chain, uint32_t category, std::vector<RecordCopy>* list);
void FreeRecords(Record* chain);
void SetRecordChain(Record* chain);
void SetRecordsEnabled(uint8_t enabled);
bool RecordsEnabled();
// The chain's newest record after pushing a new one on it (a record of its own for a null chain,
// which the caller then owns); null when records are off or memory is exhausted, the chain as it was.
[[nodiscard]] Record* PushRecord(Record* chain, uint32_t code, const char* text, uint32_t category);

// The reporting convention in one call: store the code as the last error, format the text,
// then report it. Always returns false so that failing paths can `return Fail(...)`.
bool Fail(uint32_t code, uint32_t category, const char* format, ...) __attribute__((format(printf, 3, 4)));
// For a failing system call: stores errno as the system error and errno + 100 as the code.
bool FailErrno(int errnoValue, uint32_t category, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace Corvanta::Error
