// Assertions: a failed one writes one line to the standard error stream and to "Errors/Assert.log"
// in the folder that holds the application bundle, hands the log entries that stdio still buffers
// to their files, then stops the process.
#pragma once
#include <cstdint>

namespace Corvanta::Debug {

using Handler = void (*)(const char* expression, const char* message, const char* file, int32_t line);

// Callers test the condition themselves and call these only when it failed.
void Assert(const char* expression, const char* file, int32_t line);
// Only one assertion is handled at a time: one raised inside the handler is ignored, and a thread
// that asserts while another one is handled waits, so that it never runs past its broken
// condition while the process is being stopped.
void AssertMessage(const char* expression, const char* message, const char* file, int32_t line);
// The default handler: reports and stops the process.
[[noreturn]] void AssertionHandler(const char* expression, const char* message, const char* file, int32_t line);
// The report line as the default handler writes it (at most 2047 characters and a line end).
void FormatAssertion(char* out, int32_t size, int64_t timestamp, const char* expression, const char* message,
                     const char* file, int32_t line);

}  // namespace Corvanta::Debug

#define CORVANTA_ASSERT(condition) \
  ((condition) ? (void)0 : ::Corvanta::Debug::Assert(#condition, __FILE__, __LINE__))
#define CORVANTA_ASSERT_MESSAGE(condition, message) \
  ((condition) ? (void)0 : ::Corvanta::Debug::AssertMessage(#condition, (message), __FILE__, __LINE__))
