// An error report: the values go out with "sta" = 3 and the error's text, then the run time
// starts again. The values change as one step under the registry's lock; the announce is sent
// from their copy once the lock is released, so other threads never wait for the network.
#include <optional>

#include "Report/ReportInternal.h"

namespace Corvanta::Report {

uint32_t ReportError(const std::string& text) {
  using ReportV2::TrackerData;
  std::optional<std::string> stats;
  uint32_t clock;
  {
    Internal::Registry& registry = Internal::GetRegistry();
    std::lock_guard<std::mutex> hold(registry.mutex);
    Internal::SetLocked(registry, std::make_unique<TrackerData<int32_t>>("sta", 3));
    Internal::SetLocked(registry, std::make_unique<TrackerData<std::string>>("err", text));
    if (registry.sending) stats = Internal::StatsLocked(registry);
    Internal::SetLocked(registry, std::make_unique<TrackerData<int32_t>>("sta", 2));
    Internal::RemoveLocked(registry, "err");
    clock = registry.clock = Internal::Now();
  }
  if (stats) Tracker::Announce(*stats);
  return clock;
}

}  // namespace Corvanta::Report
