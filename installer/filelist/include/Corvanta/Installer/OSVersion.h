// An operating-system version record, the running system's version (the kernel release as
// numbers here) and the ordering the version checks use. No shared state.
#pragma once
#include <cstdint>

namespace Corvanta::Installer {

struct OSVersion {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t third = 0;
  int32_t fourth = 0;
  int32_t servicePackMajor = 0;
  int32_t servicePackMinor = 0;
  int32_t platform = 0;  // 4 on this platform; never compared

  // The six numbers become 0; the platform code stays.
  void Clear();
  // The running system: major, minor and third from the kernel release, platform code 4.
  void Get();
  // -1, 0 or 1: major, minor, third, service-pack major, service-pack minor, then fourth.
  static int Compare(const OSVersion& a, const OSVersion& b);
};

}  // namespace Corvanta::Installer
