// Searching the running programs (the /proc table) for an application.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/String.h"
#include "Corvanta/System.h"
#include "System/SystemInternal.h"

namespace Corvanta::System {
namespace {
bool EqualNoCaseN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (String::FoldLower(a[i]) != String::FoldLower(b[i])) return false;
    if (!a[i]) return true;
  }
  return true;
}

// The location a running program is known by: its bundle, else its executable.
bool ProcessLocation(const char* processId, std::string* out) {
  std::string link = std::string("/proc/") + processId + "/exe";
  if (!Internal::ProgramPathOfLink(link.c_str(), out)) return false;  // gone, or a process of another user
  std::string bundle = BundlePathOfExecutable(*out);
  if (bundle.size() > 4 && bundle.compare(bundle.size() - 4, 4, ".app") == 0) *out = bundle;
  return true;
}
// The real user of a process: the first number of the "Uid:" line of its status.
bool ProcessUser(const char* processId, uint32_t* out) {
  std::string status;
  if (!Internal::ReadWholeFile((std::string("/proc/") + processId + "/status").c_str(), &status, 1u << 16))
    return false;
  size_t line = status.find("\nUid:");
  if (line == std::string::npos) return false;
  unsigned long user = 0;
  if (std::sscanf(status.c_str() + line + 5, "%lu", &user) != 1) return false;
  *out = uint32_t(user);
  return true;
}
}  // namespace

// Names are compared whole: "Foo" is the bundle "Foo.app" but not "Foobar.app".
bool Internal::ProcessMatches(const char* location, const char* given, bool byName) {
  if (!location || !given) return false;
  size_t locationLength = std::strlen(location);
  size_t givenLength = std::strlen(given);
  if (byName) {
    const char* name = String::GetFileName(location);
    size_t nameLength = std::strlen(name);
    if (givenLength == nameLength && EqualNoCaseN(given, name, nameLength)) return true;
    if (nameLength > 4 && EqualNoCaseN(name + nameLength - 4, ".app", 4) && givenLength == nameLength - 4 &&
        EqualNoCaseN(given, name, givenLength))
      return true;
  }
  return locationLength > 0 && givenLength >= locationLength && EqualNoCaseN(location, given, locationLength) &&
         (given[locationLength] == '\0' || given[locationLength] == '/');
}

bool FindRunningProcess(const char* path, uint32_t, uint8_t byName) {
  return FindRunningProcessOfUser(path, byName, uint32_t(getuid()));
}

namespace {
// The running processes' locations, in the table's order, until visit says it has found what it
// wanted (true). A process whose location cannot be read is passed over.
template <typename Visit>
void ForEachProcessLocation(Visit visit) {
  DIR* table = opendir("/proc");
  if (!table) return;
  std::string location;
  while (dirent* entry = readdir(table)) {
    const char* name = entry->d_name;
    if (name[0] < '0' || name[0] > '9') continue;
    if (ProcessLocation(name, &location) && visit(name, location)) break;
  }
  closedir(table);
}

bool IsUsersProcess(const char* name, uint32_t userId) {
  uint32_t user = 0;
  return ProcessUser(name, &user) && user == userId;
}

// The path with '/' for '\', copied only when it has one.
const char* PosixPath(const char* path, std::string* copy) {
  if (!std::strchr(path, '\\')) return path;
  *copy = path;
  for (char& c : *copy)
    if (c == '\\') c = '/';
  return copy->c_str();
}
}  // namespace

bool FindRunningProcessOfUser(const char* path, uint8_t byName, uint32_t userId) {
  if (!path) return false;
  std::string copy;
  const char* given = PosixPath(path, &copy);
  bool found = false;
  ForEachProcessLocation([&](const char* name, const std::string& location) {
    // The location first: the status file is read only for a process that matches.
    found = Internal::ProcessMatches(location.c_str(), given, byName != 0) && IsUsersProcess(name, userId);
    return found;
  });
  return found;
}

std::vector<std::string> RunningProgramLocations(uint32_t userId) {
  std::vector<std::string> locations;
  ForEachProcessLocation([&](const char* name, const std::string& location) {
    if (IsUsersProcess(name, userId)) locations.push_back(location);
    return false;
  });
  return locations;
}

bool ProgramLocationMatches(const char* location, const char* path, bool byName) {
  if (!path) return false;
  std::string copy;
  return Internal::ProcessMatches(location, PosixPath(path, &copy), byName);
}

}  // namespace Corvanta::System
