// Entry names: their stored form, and whether a name joined to a folder stays inside it.
#include <cstring>

#include "Corvanta/File.h"
#include "Files/Files.h"

namespace Corvanta::Varko {

bool NormalizeEntryName(const char* name, char* out, size_t size) {
  const size_t length = std::strlen(name);
  if (length >= size) return false;
  for (size_t i = 0; i <= length; ++i) out[i] = name[i] == '/' ? '\\' : name[i];
  return true;
}

bool IsContainedName(const char* name) {
  if (!name) return false;
  if (name[0] == '/' || name[0] == '\\' || File::IsAbsolutePath(name)) return false;
  if (name[0] && name[1] == ':') return false;  // a drive prefix
  for (const char* part = name;;) {
    const char* end = part;
    while (*end && *end != '/' && *end != '\\') ++end;
    if (end - part == 2 && part[0] == '.' && part[1] == '.') return false;
    if (!*end) return true;
    part = end + 1;
  }
}

}  // namespace Corvanta::Varko
