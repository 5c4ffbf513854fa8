// The download-rate statistics of the process, behind a lock: several threads that read streamed
// files feed them at once.
#include <mutex>

#include "Corvanta/Time.h"
#include "Transport/TransportTesting.h"

namespace Corvanta::Streaming::Transport {
namespace {
// 51 samples at least 101 ms apart span 5,050 ms or more once the ring is full.
constexpr uint32_t kSlots = 51;
constexpr uint64_t kSampleEveryMs = 101;
constexpr uint64_t kQuietStartMs = 5000;  // the throttle: no notification in the run's first 5 s

struct Sample {
  uint64_t bytes;
  uint64_t timeMs;  // 0: empty
};

struct Stats {
  std::mutex mutex;
  uintptr_t context[4] = {};
  uint64_t total = 0;
  uint64_t startMs = Time::GetElapsedMs();
  Sample ring[kSlots] = {};
  uint32_t newest = 0;
  DownloadRateStats::Notify notify = nullptr;
  bool enabled = false;
};

Stats& TheStats() {
  static Stats* stats = new Stats;  // fed until the last thread is gone
  return *stats;
}

// The caller holds the mutex. Both searches skip empty slots and stop where they meet, so an empty
// ring ends them too.
uint32_t RateLocked(const Stats& s) {
  uint32_t o = (s.newest + 1) % kSlots, n = (s.newest + kSlots - 1) % kSlots;
  while (s.ring[o].timeMs == 0 && o != n) o = (o + 1) % kSlots;
  while (s.ring[n].timeMs == 0 && n != o) n = (n + kSlots - 1) % kSlots;
  int64_t bytes = int64_t(s.ring[n].bytes) - int64_t(s.ring[o].bytes);
  int64_t time = int64_t(s.ring[n].timeMs) - int64_t(s.ring[o].timeMs);
  const Sample& after = s.ring[(o + 1) % kSlots];
  // With one or two samples the searches meet just before the newest, so the rate runs from
  // startMs to that newest sample.
  if (o == n && after.timeMs != 0) {
    bytes = int64_t(after.bytes);
    time = int64_t(after.timeMs) - int64_t(s.startMs);
  }
  if (bytes <= 0 || time == 0) return 0;
  // Dividing first keeps whole bytes per millisecond: 2,550 bytes over 1,000 ms give 2,000.
  return uint32_t(bytes / time * 1000);
}
}  // namespace

void DownloadRateStats::AddBytes(uint64_t n) {
  Stats& s = TheStats();
  Notify notify = nullptr;
  uintptr_t context[4];
  uint64_t total;
  uint32_t rate = 0;
  {
    std::lock_guard<std::mutex> hold(s.mutex);
    s.total += n;
    uint64_t now = Time::GetElapsedMs();
    // Bytes that come too soon are already in total and show up in the next sample. While the
    // newest slot is empty, now itself must reach 101, so the first stored time cannot be the
    // empty mark 0.
    if (now - s.ring[s.newest].timeMs < kSampleEveryMs) return;
    s.newest = (s.newest + 1) % kSlots;
    s.ring[s.newest] = Sample{s.total, now};
    if (!s.enabled || !s.notify || now - s.startMs < kQuietStartMs) return;
    notify = s.notify;
    std::copy(s.context, s.context + 4, context);
    total = s.total;
    rate = RateLocked(s);
  }
  // Called after the lock is released, since the mutex is not recursive and the callback may call
  // GetRate or SetNotify. A callback copied just before SetNotify replaces it can therefore still
  // run afterwards.
  notify(context, total, rate);
}

uint32_t DownloadRateStats::GetRate() {
  Stats& s = TheStats();
  std::lock_guard<std::mutex> hold(s.mutex);
  return RateLocked(s);
}

uint64_t DownloadRateStats::Total() {
  Stats& s = TheStats();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.total;
}

void DownloadRateStats::SetNotify(Notify notify, const uintptr_t context[4], bool enabled) {
  Stats& s = TheStats();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.notify = notify;
  // A null context keeps the earlier values.
  if (context) std::copy(context, context + 4, s.context);
  s.enabled = enabled;
}

void Testing::ResetRateStats() {
  Stats& s = TheStats();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.total = 0;
  // A new start also restarts the 5 s without notifications.
  s.startMs = Time::GetElapsedMs();
  for (Sample& sample : s.ring) sample = Sample{0, 0};
  s.newest = 0;
  s.notify = nullptr;
  s.enabled = false;
}

}  // namespace Corvanta::Streaming::Transport
