// The run time at shutdown: the clock becomes the seconds since it was started, and "rt" that.
#include "Report/ReportInternal.h"

namespace Corvanta::Report {

void ReportRunTime(uint32_t seconds) {
  Internal::Registry& registry = Internal::GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  uint32_t now = seconds ? seconds : Internal::Now();
  if (registry.clock == 0 || now <= registry.clock) return;
  registry.clock = now - registry.clock;
  Internal::SetLocked(registry, std::make_unique<ReportV2::TrackerData<int64_t>>("rt", int64_t(registry.clock)));
}

}  // namespace Corvanta::Report
