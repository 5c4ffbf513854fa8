// A settable clock for tests: installed as the time module's clock source while it lives.
//
// It stands for the machine's two clocks: the wall clock (read by the time module only when the
// fake is installed, or re-based) and the monotonic up-time counter. Advancing the counter moves
// timestamps and the elapsed counters together; setting the wall clock alone, as a user setting
// the system clock would, moves nothing.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

namespace Corvanta::Test {

class FakeClock {
 public:
  // timestamp: what GetTimestamp answers right after installation; elapsedNs: the up-time.
  explicit FakeClock(int64_t timestamp = 0, uint64_t elapsedNs = 1000000000ull);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void AdvanceNs(uint64_t ns) { elapsed.fetch_add(ns, std::memory_order_acq_rel); }
  void AdvanceMs(uint64_t ms) { AdvanceNs(ms * 1000000ull); }
  // Changes only the wall clock; timestamps keep counting from the installed base.
  void SetWallClock(int64_t timestamp) { wall.store(timestamp, std::memory_order_release); }
  // Re-bases: GetTimestamp answers exactly this from now on (plus later advances).
  void SetTimestamp(int64_t timestamp);

  int64_t Timestamp();   // the wall clock
  uint64_t ElapsedNs();  // the up-time

 private:
  struct Source;  // what the time module reads: this clock
  std::atomic<int64_t> wall;
  std::atomic<uint64_t> elapsed;
  std::unique_ptr<Source> source;
};

}  // namespace Corvanta::Test
