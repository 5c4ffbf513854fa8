// The report clock: whole seconds of the monotonic clock, kept in the registry under its lock.
#include "Corvanta/Time.h"
#include "Report/ReportInternal.h"

namespace Corvanta::Report {

uint32_t Internal::Now() { return uint32_t(Time::GetElapsedSec()); }

uint32_t GetReportClock() {
  Internal::Registry& registry = Internal::GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  return registry.clock;
}

}  // namespace Corvanta::Report
