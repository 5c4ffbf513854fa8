// The creation date of the volume that holds the current folder: the birth time of its mount
// root, in the platform's date record.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Report/ReportInternal.h"

namespace Corvanta::Report {
namespace {
constexpr int64_t kSeconds1904To1970 = 2082844800;

// The topmost folder above path (itself included) on the same device.
std::string MountRoot(std::string path) {
  struct stat here;
  if (stat(path.c_str(), &here) != 0) return "";
  while (path != "/") {
    size_t slash = path.find_last_of('/');
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat above;
    if (stat(parent.c_str(), &above) != 0 || above.st_dev != here.st_dev) break;
    path = parent;
  }
  return path;
}
}  // namespace

uint64_t Internal::EncodeDateRecord(int64_t posixSeconds, uint32_t nanoseconds) {
  const int64_t seconds = posixSeconds + kSeconds1904To1970;
  if (seconds < 0) return 0;
  const uint16_t high = uint16_t(uint64_t(seconds) >> 32);
  const uint32_t low = uint32_t(uint64_t(seconds));
  const uint16_t fraction = uint16_t((uint64_t(nanoseconds) << 16) / 1000000000ull);
  uint8_t record[8];
  std::memcpy(record, &high, 2);
  std::memcpy(record + 2, &low, 4);
  std::memcpy(record + 6, &fraction, 2);
  uint64_t value;
  std::memcpy(&value, record, 8);
  return value;
}

uint64_t Internal::MachineVolumeCreationDate() {
  char* here = realpath(".", nullptr);
  if (!here) return 0;
  const std::string root = MountRoot(here);
  std::free(here);
  if (root.empty()) return 0;
  struct statx info;
  if (statx(AT_FDCWD, root.c_str(), 0, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME)) return 0;
  return EncodeDateRecord(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
}

uint64_t GetVolumeCreationDate() { return Internal::CurrentSources().volumeCreationDate(); }

}  // namespace Corvanta::Report
