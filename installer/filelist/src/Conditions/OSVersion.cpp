#include <sys/utsname.h>

#include <atomic>
#include <mutex>
#include <string>

#include "Corvanta/Installer/Conditions.h"

namespace Corvanta::Installer {

namespace {

std::mutex overrideMutex;
bool overridden = false;      // guarded by overrideMutex
std::string releaseOverride;  // guarded by overrideMutex

std::string KernelRelease() {
  {
    std::lock_guard<std::mutex> lock(overrideMutex);
    if (overridden) return releaseOverride;
  }
  struct utsname name;
  if (uname(&name) != 0) return std::string();
  return name.release;
}

// The number at text[*i], which moves past it and one following '.'; 0 when there is none.
int32_t NextNumber(const std::string& text, size_t* i) {
  int64_t value = 0;
  bool digits = false;
  while (*i < text.size() && text[*i] >= '0' && text[*i] <= '9') {
    if (value < INT32_MAX) value = value * 10 + (text[*i] - '0');
    ++*i;
    digits = true;
  }
  if (value > INT32_MAX) value = INT32_MAX;
  // Only "6.1" continues to a next number; "6-rc1" or "6x" ends the version.
  if (digits && *i < text.size() && text[*i] == '.')
    ++*i;
  else
    *i = text.size();
  return static_cast<int32_t>(value);
}

int Order(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

void SetOSReleaseOverride(const char* release) {
  std::lock_guard<std::mutex> lock(overrideMutex);
  overridden = release != nullptr;
  releaseOverride = release ? release : "";
}

void OSVersion::Clear() { major = minor = bugfix = fourth = servicePackMajor = servicePackMinor = 0; }

void OSVersion::Get() {
  Clear();
  platformCode = kPlatformCode;
  std::string release = KernelRelease();
  size_t i = 0;
  major = NextNumber(release, &i);
  minor = NextNumber(release, &i);
  bugfix = NextNumber(release, &i);
}

int OSVersion::Compare(const OSVersion& a, const OSVersion& b) {
  const int32_t OSVersion::*fields[] = {&OSVersion::major, &OSVersion::minor, &OSVersion::bugfix,
                                        &OSVersion::servicePackMajor, &OSVersion::servicePackMinor,
                                        &OSVersion::fourth};
  for (auto field : fields)
    if (int order = Order(a.*field, b.*field)) return order;
  return 0;
}

}  // namespace Corvanta::Installer
