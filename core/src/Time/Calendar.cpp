#include <time.h>

#include <limits>

#include "Corvanta/Time.h"

namespace Corvanta::Time {

bool ToCalendar(int64_t timestamp, Calendar* out) {
  if (!out) return false;
  // Floor division: a timestamp before a whole second belongs to the second before it, also
  // before 1970, where truncation toward zero would give the following second.
  int64_t seconds = timestamp / kNsPerSecond;
  int64_t nanosecond = timestamp % kNsPerSecond;
  if (nanosecond < 0) {
    nanosecond += kNsPerSecond;
    --seconds;
  }
  time_t posix = time_t(seconds + kEpoch2000);
  tm fields;
  if (!gmtime_r(&posix, &fields)) return false;
  out->year = fields.tm_year + 1900;
  out->month = fields.tm_mon + 1;
  out->day = fields.tm_mday;
  out->hour = fields.tm_hour;
  out->minute = fields.tm_min;
  out->second = fields.tm_sec;
  out->nanosecond = int32_t(nanosecond);
  out->weekday = fields.tm_wday;
  out->dayOfYear = fields.tm_yday;
  return true;
}

int64_t FromCalendar(const Calendar& calendar) {
  tm fields{};
  fields.tm_year = calendar.year - 1900;
  fields.tm_mon = calendar.month - 1;
  fields.tm_mday = calendar.day;
  fields.tm_hour = calendar.hour;
  fields.tm_min = calendar.minute;
  fields.tm_sec = calendar.second;
  int64_t seconds = int64_t(timegm(&fields)) - kEpoch2000;
  // Wide arithmetic: the first second of the range is only partly representable. Dates beyond
  // the timestamp range (about 292 years either side of 2000) saturate.
  __int128 result = __int128(seconds) * kNsPerSecond + calendar.nanosecond;
  if (result < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  if (result > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  return int64_t(result);
}

int64_t GetTimeOfDay() {
  Calendar now;
  if (!ToCalendar(GetTimestamp(), &now)) return 0;
  now.year = 2000;
  now.month = 1;
  now.day = 1;
  now.second = 0;
  now.nanosecond = 0;
  return FromCalendar(now);
}

}  // namespace Corvanta::Time
