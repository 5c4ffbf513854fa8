// The start of the run time, and the stage "init".
#include "Report/ReportInternal.h"

namespace Corvanta::Report {

void ReportStartTiming(uint32_t seconds) {
  Internal::Registry& registry = Internal::GetRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  registry.clock = seconds ? seconds : Internal::Now();
  Internal::SetLocked(registry, std::make_unique<ReportV2::TrackerData<std::string>>("stg", "init"));
}

}  // namespace Corvanta::Report
