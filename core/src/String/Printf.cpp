// Formatting into a fixed buffer; "%I64" is accepted as the size prefix of 64-bit integers.
#include <cstdio>

#include "Corvanta/String.h"

namespace Corvanta::String {

int VPrintf(char* destination, size_t size, const char* format, va_list args) {
  if (!format) {
    if (destination && size) destination[0] = '\0';
    return 0;
  }
  char rewritten[2048];
  Replace(format, rewritten, sizeof rewritten, "%I64", "%ll", true, false);
  // `rewritten` always holds the (possibly cut) format, whether or not "%I64" occurred.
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
