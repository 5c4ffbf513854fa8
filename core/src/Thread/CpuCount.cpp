/*
 * Counts physical cores from sysfs and caches the answer for the process. When sysfs yields
 * nothing, the number of online processors stands in, and failing that 1, so callers never get
 * zero.
 */
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Corvanta/Thread.h"
#include "Thread/CpuTopology.h"

namespace Corvanta::Thread {
namespace {
std::atomic<uint32_t> cachedCount{0};

bool ReadNumber(const std::string& path, long* out) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return false;
  bool ok = std::fscanf(file, "%ld", out) == 1;
  std::fclose(file);
  return ok;
}

// Accepts "cpu" followed by digits alone: "cpu12" passes, while "cpu" and "cpufreq" are turned
// away.
bool IsCpuName(const char* name) {
  if (std::string_view(name).substr(0, 3) != "cpu" || !name[3]) return false;
  for (const char* c = name + 3; *c; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  return true;
}
}  // namespace

namespace Internal {
uint32_t CountPhysicalCores(const char* cpuRoot) {
  DIR* folder = opendir(cpuRoot);
  if (!folder) return 0;
  // The set merges hardware threads of one core: two processors reporting (0, 3) count once, but
  // (1, 3) on another package adds a second core.
  std::set<std::pair<long, long>> cores;
  while (dirent* entry = readdir(folder)) {
    if (!IsCpuName(entry->d_name)) continue;
    std::string topology = std::string(cpuRoot) + "/" + entry->d_name + "/topology/";
    long package, core;
    // An offline processor has no topology folder and is not counted.
    if (ReadNumber(topology + "physical_package_id", &package) && ReadNumber(topology + "core_id", &core))
      cores.emplace(package, core);
  }
  closedir(folder);
  return uint32_t(cores.size());
}
}  // namespace Internal

uint32_t CpuCount() {
  // Zero means not counted yet. Threads racing here may each count, which is harmless, and relaxed
  // order suffices because the number publishes no other data.
  uint32_t count = cachedCount.load(std::memory_order_relaxed);
  if (count) return count;
  count = Internal::CountPhysicalCores("/sys/devices/system/cpu");
  if (!count) {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    count = online > 0 ? uint32_t(online) : 1;
  }
  cachedCount.store(count, std::memory_order_relaxed);
  return count;
}

}  // namespace Corvanta::Thread
