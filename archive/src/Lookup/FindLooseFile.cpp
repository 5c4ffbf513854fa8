// The loose-file check of a lookup: a file on disk, found through the base path, that wins over
// archived data.
#include <cstring>

#include "Corvanta/File.h"
#include "Corvanta/String.h"
#include "Files/Files.h"
#include "Lookup/Lookup.h"
#include "Registry/BasePath.h"

namespace Corvanta::Varko {
namespace {

const char* LastComponent(const char* name) {
  const char* last = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/') last = p + 1;
  return last;
}

bool IsRegularFile(const char* path) { return path[0] && File::GetFileType(path) == File::kTypeFile; }

}  // namespace

bool LooseWholeNamePath(const char* name, char* path) {
  path[0] = '\0';
  if (File::GetRootLength(name) > 0) {
    if (std::strlen(name) >= kLoosePathSize) return false;
    String::CopyBounded(path, name, kLoosePathSize);
    return true;
  }
  // A relative name never reaches outside the base path.
  return IsContainedName(name) && JoinBasePath(name, path, kLoosePathSize);
}

bool FindLooseFile(const char* name, uint32_t modes, char* path) {
  path[0] = '\0';
  if (modes & kOpenLooseFileName) {
    const char* last = LastComponent(name);
    if (IsContainedName(last) && last[0] && JoinBasePath(last, path, kLoosePathSize) && IsRegularFile(path))
      return true;
  }
  if (modes & kOpenLooseWholeName) return LooseWholeNamePath(name, path) && IsRegularFile(path);
  return false;
}

}  // namespace Corvanta::Varko
