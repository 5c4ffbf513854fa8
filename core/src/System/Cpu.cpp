// Processor and memory figures, cached where they cannot change during a run.
#include <atomic>
#include <mutex>

#include "Corvanta/System.h"
#include "Corvanta/Test/SystemTesting.h"
#include "Corvanta/Thread.h"
#include "System/SystemInternal.h"

namespace Corvanta::System {
namespace {
// Each figure is read by name on first use and then kept in an atomic of its own, while the
// combined CpuInfo is kept under a mutex. An atomic holds a marker until it is filled: zero for
// the counts, but this value for the features, where zero is a real answer. Threads that race on a
// first read repeat the lookup and store what they got. Relaxed order is enough because no other
// data is published through these values.
constexpr uint32_t kUnread = 0xFFFFFFFFu;
std::atomic<uint32_t> cachedFeatures{kUnread};
std::atomic<uint32_t> cachedLogical{0};
std::atomic<uint32_t> cachedPackages{0};
std::mutex cpuInfoMutex;
CpuInfo cachedInfo{};

// A 4-byte value: 0 when it cannot be read.
uint32_t Read32(const char* name) {
  uint64_t value = 0;
  return Internal::ReadValue(name, &value) ? uint32_t(value) : 0;
}

uint64_t Read64(const char* name) {
  uint64_t value = 0;
  return Internal::ReadValue(name, &value) ? value : 0;
}
}  // namespace

uint32_t GetLogicalCpuCount() {
  uint32_t count = cachedLogical.load(std::memory_order_relaxed);
  if (count) return count;
  count = Read32("hw.ncpu");
  // A failed read stores 0, which still means unread, so the next call tries again.
  cachedLogical.store(count, std::memory_order_relaxed);
  return count;
}

uint32_t GetCpuFeatures() {
  uint32_t features = cachedFeatures.load(std::memory_order_relaxed);
  if (features != kUnread) return features;
  static const struct {
    uint32_t bit;
    const char* name;
  } kBits[] = {{kFeatureMMX, "hw.optional.mmx"},   {kFeatureSSE, "hw.optional.sse"},
               {kFeatureSSE2, "hw.optional.sse2"}, {kFeatureSSE3, "hw.optional.sse3"},
               {kFeatureSSE4, "hw.optional.sse4"}, {kFeatureAltiVec, "hw.optional.altivec"}};
  features = 0;
  // A name that cannot be read counts as an absent feature, since Read32 gives 0 for both.
  for (const auto& b : kBits)
    if (Read32(b.name) != 0) features |= b.bit;
  cachedFeatures.store(features, std::memory_order_relaxed);
  return features;
}

uint32_t GetCpuPackageCount() {
  uint32_t count = cachedPackages.load(std::memory_order_relaxed);
  if (count) return count;
  uint64_t value = 0;
  // Both a failed read and a reported zero end as one package.
  count = Internal::ReadValue("hw.packages", &value) ? uint32_t(value) : 1;
  if (!count) count = 1;  // zero would mean "unread" for ever
  cachedPackages.store(count, std::memory_order_relaxed);
  return count;
}

bool GetCpuInfo(CpuInfo* out) {
  std::lock_guard<std::mutex> hold(cpuInfoMutex);
  // The processor count doubles as the filled mark; while it is below 1, the next call gathers
  // everything again.
  if (cachedInfo.physicalProcessors < 1) {
    // The figures are gathered with the lock held, so a second caller waits and then finds the
    // finished copy.
    CpuInfo info{};
    info.features = GetCpuFeatures();
    info.physicalProcessors = Thread::CpuCount();
    info.one = 1;
    info.logicalProcessors = GetLogicalCpuCount();
    info.packages = GetCpuPackageCount();
    info.family = Read32("machdep.cpu.family");
    info.extendedFamily = Read32("machdep.cpu.extfamily");
    info.model = Read32("machdep.cpu.model");
    info.extendedModel = Read32("machdep.cpu.extmodel");
    info.stepping = Read32("machdep.cpu.stepping");
    info.signature = Read32("machdep.cpu.signature");
    cachedInfo = info;
  }
  // A null out is allowed and merely fills the cache.
  if (out) *out = cachedInfo;
  return true;
}

uint64_t GetCpuFrequency() { return Read64("hw.cpufrequency"); }

uint64_t GetPhysicalMemory() { return Read64("hw.memsize"); }

// GetCpuInfo fills itself partly from the atomics, so clearing cachedInfo alone would bring back
// the old features and counts.
void Testing::ResetCaches() {
  cachedFeatures.store(kUnread);
  cachedLogical.store(0);
  cachedPackages.store(0);
  std::lock_guard<std::mutex> hold(cpuInfoMutex);
  cachedInfo = CpuInfo{};
}

}  // namespace Corvanta::System
