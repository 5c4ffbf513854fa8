// The base path of relative archive paths: setting it, appending its separator, joining to it.
#include "Registry/BasePath.h"

#include <cstring>
#include <vector>

#include "Archive/Errors.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/File.h"
#include "Corvanta/Lock.h"
#include "Corvanta/String.h"
#include "Corvanta/System.h"
#include "Registry/Registry.h"

namespace Corvanta::Varko {
namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

bool AppendPathSeparator(char* path, size_t size) {
  if (!path || size == 0) return false;
  size_t length = strnlen(path, size);
  if (length == size) return false;  // not terminated within the buffer
  // An empty path stays empty: a lone separator would name the root.
  if (length == 0) return true;
  char separator = String::GetPathSeparator(path);
  if (IsSeparator(path[length - 1])) {
    path[length - 1] = separator;
    return true;
  }
  if (length + 2 > size) return false;
  path[length] = separator;
  path[length + 1] = '\0';
  return true;
}

bool JoinBasePath(const char* path, char* out, size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  Registry* registry = GetRegistry();
  std::vector<char> joined(size);
  bool fits;
  {
    Lock::ScopedNativeLock hold(&registry->basePathMutex);
    fits = SFileMakeFullPath(joined.data(), joined.size(), registry->basePath, path);
  }
  if (!fits) return false;  // SFileMakeFullPath has reported it
  uint32_t outSize = size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
  if (!File::GetAbsolutePath(joined.data(), out, outSize, false)) {
    out[0] = '\0';
    return false;  // the file API has reported why
  }
  return true;
}

namespace Internal {

void ApplicationBasePath(char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  char bundle[4096];
  if (!System::GetMainBundlePath(bundle, sizeof bundle)) return;
  const char* last = String::FindLastSeparator(bundle, sizeof bundle);
  if (!last) return;
  size_t length = size_t(last - bundle) + 1;
  if (length >= size) return;
  std::memcpy(out, bundle, length);
  out[length] = '\0';
}

}  // namespace Internal
}  // namespace Corvanta::Varko

using namespace Corvanta::Varko;

bool SFileSetBasePath(const char* path) {
  if (!path) path = "";
  Registry* registry = GetRegistry();
  Corvanta::Lock::ScopedNativeLock hold(&registry->basePathMutex);
  if (!*path) {
    std::memcpy(registry->basePath, registry->applicationBasePath, sizeof registry->basePath);
    return true;
  }
  size_t length = std::strlen(path);
  if (length + 1 >= kBasePathSize) return Fail(SFILE_ERROR_BAD_PATHNAME, "SFileSetBasePath - SFILE_ERROR_BAD_PATHNAME");
  char copy[kBasePathSize];
  std::memcpy(copy, path, length + 1);
  (void)AppendPathSeparator(copy, sizeof copy);  // at most 258 characters: the separator has room
  std::memcpy(registry->basePath, copy, sizeof copy);
  return true;
}
