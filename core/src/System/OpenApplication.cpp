// The launch route and the operating-system version.
//
// Programs are started with posix_spawn and an argument vector, which hands every argument over
// directly. That route exists on every Linux system, so the lookup succeeds whenever the system
// version can be read, and the saved-arguments file is then only a fallback that tests select.
#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Corvanta/System.h"
#include "Corvanta/Test/SystemTesting.h"

namespace Corvanta::System {
namespace {
enum : int32_t { kUndecided = -1, kUnavailable = 0, kAvailable = 1 };
std::atomic<int32_t> openApplication{kUndecided};
std::atomic<int32_t> overrideMajor{-1}, overrideMinor{-1}, overridePatch{-1};

bool ParseVersion(const char* text, int32_t* major, int32_t* minor, int32_t* patch) {
  if (!text || *text < '0' || *text > '9') return false;
  int32_t parts[3] = {0, 0, 0};
  const char* p = text;
  for (int i = 0; i < 3; ++i) {
    if (*p < '0' || *p > '9') break;
    long value = std::strtol(p, const_cast<char**>(&p), 10);
    parts[i] = value > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(value);
    if (*p != '.') break;
    ++p;
  }
  *major = parts[0];
  *minor = parts[1];
  *patch = parts[2];
  return true;
}
}  // namespace

void SetSystemVersionOverride(int32_t major, int32_t minor, int32_t patch) {
  overrideMinor.store(minor);
  overridePatch.store(patch);
  overrideMajor.store(major);
}

bool GetSystemVersion(int32_t* major, int32_t* minor, int32_t* patch) {
  int32_t ignored[3];
  if (!major) major = &ignored[0];
  if (!minor) minor = &ignored[1];
  if (!patch) patch = &ignored[2];
  if (overrideMajor.load() >= 0) {
    *major = overrideMajor.load();
    *minor = overrideMinor.load() < 0 ? 0 : overrideMinor.load();
    *patch = overridePatch.load() < 0 ? 0 : overridePatch.load();
    return true;
  }
  if (const char* text = std::getenv("CORVANTA_OS_VERSION"); text && *text)
    return ParseVersion(text, major, minor, patch);
  utsname name{};
  if (uname(&name) != 0) return false;
  return ParseVersion(name.release, major, minor, patch);
}

void LookupOpenApplication() {
  int32_t major, minor, patch;
  openApplication.store(GetSystemVersion(&major, &minor, &patch) ? kAvailable : kUnavailable);
}

bool OpenApplicationAvailable() {
  if (openApplication.load() == kUndecided) LookupOpenApplication();
  return openApplication.load() == kAvailable;
}

void Testing::SetOpenApplicationAvailable(bool available) {
  openApplication.store(available ? kAvailable : kUnavailable);
}

}  // namespace Corvanta::System
