// Root length: where the volume part of an absolute path ends. "/" for the system volume;
// "/Volumes/<name>" and the mount points of removable media (/media/<user>/<name>,
// /run/media/<user>/<name>, and the test volumes folder named by CORVANTA_VOLUMES_DIR) have the
// mount point as their root.
#include <cstdlib>
#include <cstring>

#include "Corvanta/String.h"
#include "File/Posix.h"

namespace Corvanta::File::Posix {
namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The index of the separator or terminator that ends the component starting at `at`.
size_t EndOfComponent(const char* path, size_t at) {
  size_t i = at;
  while (path[i] && !IsSeparator(path[i])) ++i;
  return i;
}

// When `path` starts with `prefix` followed by a separator, the index after that separator.
bool After(const char* path, const char* prefix, bool ignoreCase, size_t* at) {
  size_t n = std::strlen(prefix);
  if (n == 0) return false;
  bool equal = ignoreCase ? String::PrefixEqualNoCase(path, prefix, n) : std::strncmp(path, prefix, n) == 0;
  if (!equal || !IsSeparator(path[n])) return false;
  *at = n + 1;
  return true;
}

// A mount point below `prefix`: `users` user components, then the volume name.
bool MountRoot(const char* path, const char* prefix, int users, bool ignoreCase, uint32_t* length) {
  size_t at;
  if (!After(path, prefix, ignoreCase, &at)) return false;
  for (int i = 0; i < users; ++i) {
    size_t end = EndOfComponent(path, at);
    if (!path[end] || end == at) return false;  // no name after the user, or an empty user
    at = end + 1;
  }
  if (!path[at] || IsSeparator(path[at])) return false;
  // Up to and including the separator after the volume name; a path that ends with the name
  // has its whole length, never more.
  size_t end = EndOfComponent(path, at);
  *length = uint32_t(path[end] ? end + 1 : end);
  return true;
}
}  // namespace

uint32_t ComputeRootLength(const char* path) {
  if (!path || !IsSeparator(path[0])) return 0;
  uint32_t length;
  if (MountRoot(path, "/Volumes", 0, true, &length)) return length;
  if (MountRoot(path, "/media", 1, false, &length)) return length;
  if (MountRoot(path, "/run/media", 1, false, &length)) return length;
  if (const char* volumes = std::getenv("CORVANTA_VOLUMES_DIR")) {
    // Compare with the folder's own separators normalised and without a trailing one.
    String::PathBuffer folder(volumes);
    char* f = folder.get();
    for (char* p = f; *p; ++p)
      if (*p == '\\') *p = '/';
    size_t n = std::strlen(f);
    while (n > 1 && f[n - 1] == '/') f[--n] = '\0';
    if (f[0] == '/' && n > 1 && MountRoot(path, f, 0, false, &length)) return length;
  }
  return 1;
}

uint8_t RootLength(Layer*, Request* request) {
  Path path(request->path);
  request->offset = path.IsNull() ? 0 : ComputeRootLength(path.c_str());
  return 1;
}

}  // namespace Corvanta::File::Posix
