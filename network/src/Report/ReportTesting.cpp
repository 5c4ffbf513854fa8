// The report's test hooks that reset its process-wide state.
#include "Report/ReportInternal.h"

namespace Corvanta::Report::Testing {

void ResetReport() {
  Internal::ResetRegistry();
  Internal::ResetTracker();
}

void SeedKey(uint32_t seed) { Internal::SeedKey(seed); }

void ForgetKey() { Internal::ForgetKey(); }

std::string Statistics() {
  Internal::Registry& registry = Internal::GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  return Internal::StatsLocked(registry);
}

}  // namespace Corvanta::Report::Testing
