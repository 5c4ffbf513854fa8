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
  kSystemErrorBase = 100,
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
Record* PushRecord(Record* chain, uint32_t code, const char* text, uint32_t category);

// The reporting convention in one call: store the code as the last error, format the text,
// then report it. Always returns false so that failing paths can `return Fail(...)`.
bool Fail(uint32_t code, uint32_t category, const char* format, ...);
// For a failing system call: stores errno as the system error and errno + 100 as the code.
bool FailErrno(int errnoValue, uint32_t category, const char* format, ...);

}  // namespace Corvanta::Error
