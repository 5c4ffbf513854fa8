// Path strings: both '/' and '\' are separators.
#include <cstring>

#include "Corvanta/Memory.h"
#include "Corvanta/String.h"

namespace Corvanta::String {
namespace {
// Looks up parts of a path by scanning for separators, and copies paths into caller buffers or
// allocated blocks. The lookups return pointers into the caller's string, so a result lives no
// longer than the path it came from. GetFileName is the base for the extension functions and
// SplitPath, which therefore agree on where the name starts.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Here n is the whole buffer, terminator included. With n = 4, "a/bcd" fills four bytes and the
// last is then overwritten, leaving three characters.
void CopyConverting(const char* source, char* destination, size_t n, char from, char to) {
  if (!destination || n < 1) return;
  if (!source) {
    destination[0] = '\0';
    return;
  }
  size_t i = 0;
  for (; i < n; ++i) {
    char c = source[i];
    destination[i] = c == from ? to : c;
    if (!c) return;
  }
  destination[n - 1] = '\0';
}
}  // namespace

const char* GetFileName(const char* path) {
  if (!path) return "";
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (IsSeparator(*p)) name = p + 1;
  // A path ending in a separator gives its terminator, an empty name; a path without separators is
  // the name itself.
  return name;
}

const char* FindExtension(const char* path) {
  if (!path) return "";
  const char* name = GetFileName(path);
  // Searching the name alone keeps a dot in a folder out: "v1.2/readme" has no extension,
  // "a.tar.gz" gives ".gz".
  const char* dot = std::strrchr(name, '.');
  // Without a dot the result is the terminator, not null, so GetExtension can dereference it
  // unchecked.
  return dot ? dot : name + std::strlen(name);
}

const char* GetExtension(const char* path) {
  const char* dot = FindExtension(path);
  return *dot ? dot + 1 : dot;
}

char GetPathSeparator(const char* path) {
  if (path)
    for (; *path; ++path)
      if (IsSeparator(*path)) return *path;
  return '/';
}

const char* FindFirstSeparator(const char* path, size_t n) {
  if (!path) return nullptr;
  for (size_t i = 0; i < n && path[i]; ++i)
    if (IsSeparator(path[i])) return path + i;
  return nullptr;
}

const char* FindLastSeparator(const char* path, size_t n) {
  if (!path) return nullptr;
  const char* last = nullptr;
  for (size_t i = 0; i < n && path[i]; ++i)
    if (IsSeparator(path[i])) last = path + i;
  return last;
}

void SplitPath(const char* path, char* directory, size_t directorySize, char* name, size_t nameSize) {
  if (!path) {
    if (directory && directorySize) directory[0] = '\0';
    if (name && nameSize) name[0] = '\0';
    return;
  }
  const char* file = GetFileName(path);
  if (directory && directorySize) {
    // The directory keeps its final separator: "a/b.txt" splits into "a/" and "b.txt".
    size_t length = size_t(file - path);
    if (length > directorySize - 1) length = directorySize - 1;
    std::memcpy(directory, path, length);
    directory[length] = '\0';
  }
  if (name) CopyBounded(name, file, nameSize);
}

void CopyPathWindowsSeparators(const char* source, char* destination, size_t n) {
  CopyConverting(source, destination, n, '/', '\\');
}

char* CopyPathUnixSeparators(const char* source, char* destination, size_t n) {
  CopyConverting(source, destination, n, '\\', '/');
  return destination;
}

char* Duplicate(const char* s) { return Duplicate(s, __FILE__, __LINE__); }

// The block comes from Memory::Alloc and belongs to the caller. The result is null for a null
// string and also when the allocation fails.
char* Duplicate(const char* s, const char* file, int line) {
  if (!s) return nullptr;
  size_t size = std::strlen(s) + 1;
  char* copy = static_cast<char*>(Memory::Alloc(size, 0, file, line, ""));
  if (copy) std::memcpy(copy, s, size);
  return copy;
}

// The size includes the terminator, so null text needs one byte and text of exactly kInline bytes
// still fits inline.
PathBuffer::PathBuffer(const char* text) : size(Length(text) + 1), data(inlineStorage) {
  if (size > kInline) {
    data = static_cast<char*>(Memory::Alloc(size, 0, __FILE__, __LINE__, "PathBuffer"));
    if (!data) {
      // Out of memory: hold the empty path rather than a cut one.
      data = inlineStorage;
      size = 1;
      inlineStorage[0] = '\0';
      return;
    }
  }
  if (text) std::memcpy(data, text, size);
  else data[0] = '\0';
}

PathBuffer::~PathBuffer() {
  // The pointer itself records ownership; the out-of-memory path points it back at the inline
  // array, so nothing is freed then.
  if (data != inlineStorage) Memory::Free(data);
}

}  // namespace Corvanta::String
