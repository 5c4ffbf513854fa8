// Wall-clock timestamps (ns since 2000-01-01 UTC, never decreasing during a run), monotonic
// up-time counters, UTC calendar conversion.
#pragma once
#include <cstdint>

namespace Corvanta::Time {

constexpr int64_t kEpoch2000 = 946684800;  // POSIX seconds of 2000-01-01 00:00:00 UTC
constexpr int64_t kNsPerSecond = 1000000000;

struct Calendar {
  int32_t year;
  int32_t month;       // 1-12
  int32_t day;         // 1-31
  int32_t hour;
  int32_t minute;
  int32_t second;
  int32_t nanosecond;
  int32_t weekday;     // 0 = Sunday
  int32_t dayOfYear;   // 0-365
};

void InitTimeBase();
int64_t GetTimestamp();
uint64_t GetElapsedNs();
uint64_t GetElapsedUs();
uint64_t GetElapsedMs();
uint64_t GetElapsedSec();
[[nodiscard]] bool ToCalendar(int64_t timestamp, Calendar* out);
int64_t FromCalendar(const Calendar& calendar);
int64_t GetTimeOfDay();

}  // namespace Corvanta::Time
