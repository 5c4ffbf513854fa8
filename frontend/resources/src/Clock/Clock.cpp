/*
 * Answers from the function last set, or from the core's clock while none is.
 */
#include <atomic>

#include "Corvanta/Frontend/Resources/Test/ClockTesting.h"
#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Time.h"

namespace Corvanta::Frontend {
namespace {
std::atomic<Testing::ClockFunction> source{nullptr};
}  // namespace

uint64_t NowMs() {
  // One load serves test and call, so a concurrent reset cannot null it between.
  if (Testing::ClockFunction replaced = source.load(std::memory_order_acquire)) return replaced();
  return Time::GetElapsedMs();
}

void Testing::SetClock(ClockFunction clock) { source.store(clock, std::memory_order_release); }

}  // namespace Corvanta::Frontend
