// A path copy whose separators all take the kind of its first one.
#include "Corvanta/String.h"

namespace Corvanta::String {

char* CopyPathUniformSeparators(const char* source, char* destination, int32_t capacity) {
  if (!destination || capacity < 1) return nullptr;
  if (!source || capacity == 1) {
    destination[0] = '\0';
    return destination;
  }
  char separator = '\0';
  int32_t i = 0;
  for (; i < capacity - 1 && source[i]; ++i) {
    char c = source[i];
    if (c == '/' || c == '\\') {
      if (!separator) separator = c;
      c = separator;
    }
    destination[i] = c;
  }
  destination[i] = '\0';
  return destination;
}

}  // namespace Corvanta::String
