/*
 * Answers the time from two process-wide counters, a base in milliseconds and a frame count, which
 * the constructor resets before it installs Now.
 */
#include "Corvanta/Frontend/Resources/Test/SteppedClock.h"

#include <atomic>

#include "Corvanta/Frontend/Resources/Test/ClockTesting.h"

namespace Corvanta::Frontend::Test {
namespace {
std::atomic<uint64_t> baseMs{0};
std::atomic<uint64_t> frames{0};

// Multiplying the whole count before dividing keeps rounding from adding up: 1, 2 and 3 frames
// give 16, 33 and 50.
uint64_t Now() { return baseMs.load(std::memory_order_acquire) + frames.load(std::memory_order_acquire) * 1000 / 60; }
}  // namespace

SteppedClock::SteppedClock(uint64_t startMs) {
  baseMs.store(startMs);
  frames.store(0);
  Testing::SetClock(Now);
}

SteppedClock::~SteppedClock() { Testing::SetClock(nullptr); }

void SteppedClock::StepFrame() { frames.fetch_add(1, std::memory_order_acq_rel); }
void SteppedClock::AdvanceMs(uint64_t ms) { baseMs.fetch_add(ms, std::memory_order_acq_rel); }
uint64_t SteppedClock::NowMs() const { return Now(); }

}  // namespace Corvanta::Frontend::Test
