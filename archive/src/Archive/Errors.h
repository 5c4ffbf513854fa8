// How the archive library reports a failure. Its last error is one value for the whole process
// (SFileGetLastError); records go to the calling thread's chain with category 4. Messages are
// formatted into 1024 bytes and begin with the reporting function's name.
#pragma once
#include <cstdint>

namespace Corvanta::Varko {

void SetLastError(uint32_t code);
uint32_t GetLastError();

// Stores the code as the library's last error and pushes the record. Always false, so that a
// failing path can `return Fail(...)`.
bool Fail(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Stores the code as the library's last error only.
bool FailQuiet(uint32_t code);
// Stores the code as the calling thread's last code (not the library's) and pushes the record.
bool FailThread(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Pushes the record only.
void Record(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the text to standard error (the library's diagnostics that are not errors of a call);
// null writes nothing.
void PrintStderr(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Corvanta::Varko
