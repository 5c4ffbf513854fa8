/*
 * Turns printf-style messages into error records for the core error API and keeps one process-wide
 * code, which a failure on another thread can overwrite. The reporting variants share one
 * formatting step and differ in which code they store first.
 */
#include "Archive/Errors.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "Corvanta/Error.h"
#include "Corvanta/String.h"

namespace Corvanta::Varko {
namespace {

// Relaxed order is enough for a lone value; reading the code makes no other write of the failing
// thread visible.
std::atomic<uint32_t> lastError{0};

// Uses up `args`, so each caller starts its own va_list and ends it afterwards. A null format
// gives an empty text.
void Push(uint32_t code, const char* format, va_list args) {
  char text[1024];
  String::VPrintf(text, sizeof text, format ? format : "", args);
  Error::Report(code, text, Error::kCategoryArchive);
}

}  // namespace

void SetLastError(uint32_t code) { lastError.store(code, std::memory_order_relaxed); }
uint32_t GetLastError() { return lastError.load(std::memory_order_relaxed); }

bool Fail(uint32_t code, const char* format, ...) {
  SetLastError(code);
  va_list args;
  va_start(args, format);
  Push(code, format, args);
  va_end(args);
  return false;
}

bool FailQuiet(uint32_t code) {
  SetLastError(code);
  return false;
}

bool FailThread(uint32_t code, const char* format, ...) {
  Error::SetLastError(code);
  va_list args;
  va_start(args, format);
  Push(code, format, args);
  va_end(args);
  return false;
}

void Record(uint32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Push(code, format, args);
  va_end(args);
}

void PrintStderr(const char* format, ...) {
  // vfprintf needs a real format string. No newline is added, so callers put one in theirs.
  if (!format) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace Corvanta::Varko
