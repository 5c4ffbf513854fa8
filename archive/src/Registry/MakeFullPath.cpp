// Joining a folder and a relative path with one separator, every separator made alike.
#include <cstring>
#include <string>

#include "Archive/Errors.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/String.h"

namespace {
// Builds the joined path in a string of its own and copies it out only when it fits, so the caller
// never gets a cut-off path.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

bool SFileMakeFullPath(char* buffer, size_t size, const char* folder, const char* relative) {
  using Corvanta::Varko::Fail;
  if (!buffer || size == 0)
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileMakeFullPath - SFILE_ERROR_INVALID_PARAMETER");
  if (!folder) folder = "";
  if (!relative) relative = "";
  std::string path = folder;
  // An empty folder gets no separator, so "" and "/a" give "a".
  if (!path.empty() && !IsSeparator(path.back())) path += Corvanta::String::GetPathSeparator(folder);
  while (IsSeparator(*relative)) ++relative;
  path += relative;
  // The first separator found decides for the whole path: "a/b" and "c\d" give "a/b/c/d".
  if (const char* first = Corvanta::String::FindFirstSeparator(path.c_str(), path.size())) {
    const char separator = *first;
    for (char& c : path)
      if (IsSeparator(c)) c = separator;
  }
  // An equal size is refused too, as the terminator needs one more byte.
  if (path.size() >= size) {
    buffer[0] = '\0';
    return Fail(SFILE_ERROR_BAD_PATHNAME,
                "SFileMakeFullPath - SFILE_ERROR_BAD_PATHNAME - %zu characters do not fit into %zu bytes: %.200s",
                path.size(), size, path.c_str());
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}
