// The reporting convention of every failing site in one call.
#include <cstdarg>

#include "Corvanta/Error.h"
#include "Corvanta/String.h"

namespace Corvanta::Error {
namespace {
// A null format becomes an empty text instead of reaching VPrintf.
void FormatAndReport(uint32_t code, uint32_t category, const char* format, va_list args) {
  char text[2048];
  String::VPrintf(text, sizeof text, format ? format : "", args);
  Report(code, text, category);
}
}  // namespace

// The constant false result lets a failing site report and return in one statement.
bool Fail(uint32_t code, uint32_t category, const char* format, ...) {
  SetLastError(code);
  va_list args;
  va_start(args, format);
  FormatAndReport(code, category, format, args);
  va_end(args);
  return false;
}

bool FailErrno(int errnoValue, uint32_t category, const char* format, ...) {
  // The last error and the record get errno offset by kSystemErrorBase, while SetSystemError gets
  // the plain value.
  uint32_t code = kSystemErrorBase + uint32_t(errnoValue);
  SetSystemError(errnoValue);
  SetLastError(code);
  va_list args;
  va_start(args, format);
  FormatAndReport(code, category, format, args);
  va_end(args);
  return false;
}

}  // namespace Corvanta::Error
