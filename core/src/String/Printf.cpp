// Formatting into a fixed buffer; "%I64" is accepted as the size prefix of 64-bit integers.
#include <cstdio>
#include <cstring>

#include "Corvanta/String.h"

namespace Corvanta::String {
namespace {
// A format cut at the end of the temporary may end inside a conversion ("...%" or "...%ll"); the
// formatter would then read a conversion that is not there, so the cut conversion is dropped.
void DropCutConversion(char* format) {
  for (char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    char* q = p + 1;
    while (*q && std::strchr("#0123456789- +'I.*$hlLqjzt", *q)) ++q;
    if (!*q) {
      *p = '\0';
      return;
    }
    p = q;
  }
}
}  // namespace

int VPrintf(char* destination, size_t size, const char* format, va_list args) {
  if (!format) {
    if (destination && size) destination[0] = '\0';
    return 0;
  }
  char rewritten[2048];
  Replace(format, rewritten, sizeof rewritten, "%I64", "%ll", true, false);
  // `rewritten` always holds the format, whether or not "%I64" occurred; one longer than the
  // temporary is cut at 2047 characters.
  if (Length(rewritten) == sizeof rewritten - 1) DropCutConversion(rewritten);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int result = std::vsnprintf(destination, destination ? size : 0, rewritten, args);
#pragma GCC diagnostic pop
  return result;
}

int Printf(char* destination, size_t size, const char* format, ...) {
  if (!destination || size == 0) return 0;
  if (!format) {
    destination[0] = '\0';
    return 0;
  }
  va_list args;
  va_start(args, format);
  int result = VPrintf(destination, size, format, args);
  va_end(args);
  return result;
}

}  // namespace Corvanta::String
