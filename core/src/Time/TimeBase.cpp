/*
 * Turns one wall-clock reading and a running monotonic counter into nanosecond timestamps relative
 * to kEpoch2000, and also gives the bare counter in four units. A timestamp is the base's start
 * time plus the ticks passed since its start ticks, so both fields of a base must describe the
 * same moment. An installed test clock replaces the counter and brings its own base, which leaves
 * the real one untouched.
 */
#include "Time/TimeBase.h"

#include <time.h>

#include <atomic>

#include "Corvanta/Lock.h"
#include "Corvanta/Test/TimeTesting.h"
#include "Corvanta/Time.h"

namespace Corvanta::Time {
namespace {
using Testing::ClockSource;

// The wall clock is read once; afterwards timestamps advance with the monotonic clock only, so
// they never run backwards when the system clock is set back.
struct Base {
  std::atomic<uint64_t> startTicks{0};
  std::atomic<int64_t> startTime{0};
};
Base realBase;
Base testBase;  // taken from the test clock when it is installed
std::atomic<ClockSource*> testClock{nullptr};
Lock::OnceState realBaseOnce;

uint64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * uint64_t(kNsPerSecond) + uint64_t(now.tv_nsec);
}

void SetRealBase(uintptr_t) {
  timespec wall;
  clock_gettime(CLOCK_REALTIME, &wall);
  // Read directly after the wall clock: any gap between the two readings stays in every later real
  // timestamp as a constant offset.
  uint64_t ticks = MonotonicNs();
  realBase.startTime.store((int64_t(wall.tv_sec) - kEpoch2000) * kNsPerSecond + wall.tv_nsec, std::memory_order_relaxed);
  realBase.startTicks.store(ticks, std::memory_order_relaxed);
}
}  // namespace

namespace Internal {
uint64_t ElapsedNs() {
  if (ClockSource* source = testClock.load(std::memory_order_acquire)) return source->ElapsedNs();
  return MonotonicNs();
}
}  // namespace Internal

void InitTimeBase() { Lock::CallOnce(&realBaseOnce, SetRealBase, 0); }

void Testing::SetClockSource(ClockSource* source) {
  if (source) {
    testBase.startTime.store(source->Timestamp(), std::memory_order_relaxed);
    testBase.startTicks.store(source->ElapsedNs(), std::memory_order_relaxed);
  }
  // The release store comes after the base is filled, so a reader whose acquire load sees the new
  // clock also sees its base. Null puts readers back on the real clock.
  testClock.store(source, std::memory_order_release);
}

int64_t GetTimestamp() {
  if (ClockSource* source = testClock.load(std::memory_order_acquire)) {
    uint64_t ticks = source->ElapsedNs();
    return testBase.startTime.load(std::memory_order_relaxed) +
           int64_t(ticks - testBase.startTicks.load(std::memory_order_relaxed));
  }
  InitTimeBase();
  return realBase.startTime.load(std::memory_order_relaxed) +
         int64_t(MonotonicNs() - realBase.startTicks.load(std::memory_order_relaxed));
}

uint64_t GetElapsedNs() { return Internal::ElapsedNs(); }
uint64_t GetElapsedUs() { return Internal::ElapsedNs() / 1000; }
uint64_t GetElapsedMs() { return Internal::ElapsedNs() / 1000000; }
uint64_t GetElapsedSec() { return Internal::ElapsedNs() / uint64_t(kNsPerSecond); }

}  // namespace Corvanta::Time
