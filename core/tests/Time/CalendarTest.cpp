#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Corvanta/Time.h"

namespace Corvanta::Time {
namespace {

struct Case {
  int64_t timestamp;
  Calendar expected;  // year, month, day, hour, minute, second, nanosecond, weekday, dayOfYear
};

const Case kCases[] = {
    {0, {2000, 1, 1, 0, 0, 0, 0, 6, 0}},
    {-1, {1999, 12, 31, 23, 59, 59, 999999999, 5, 364}},
    {5097600000000000, {2000, 2, 29, 0, 0, 0, 0, 2, 59}},
    {789004799999999999, {2024, 12, 31, 23, 59, 59, 999999999, 2, 365}},
    // Beyond the 32-bit POSIX range: the real dates, no clamp.
    {1200798848000000000, {2038, 1, 19, 3, 14, 8, 0, 2, 18}},
    {3160900800000000005, {2100, 3, 1, 12, 0, 0, 5, 1, 59}},
    {-3094168449000000000, {1901, 12, 13, 20, 45, 51, 0, 5, 346}},
    {-3155673600000000000, {1900, 1, 1, 0, 0, 0, 0, 1, 0}},
    {-6298300799999999999, {1800, 6, 1, 0, 0, 0, 1, 0, 151}},
    // Half a second before the POSIX epoch: the second before it, not the one after.
    {-946684800500000000, {1969, 12, 31, 23, 59, 59, 500000000, 3, 364}},
};

TEST(Calendar, ToCalendarTable) {
  for (const Case& c : kCases) {
    Calendar got{};
    ASSERT_TRUE(ToCalendar(c.timestamp, &got)) << c.timestamp;
    const Calendar& e = c.expected;
    EXPECT_EQ(got.year, e.year) << c.timestamp;
    EXPECT_EQ(got.month, e.month) << c.timestamp;
    EXPECT_EQ(got.day, e.day) << c.timestamp;
    EXPECT_EQ(got.hour, e.hour) << c.timestamp;
    EXPECT_EQ(got.minute, e.minute) << c.timestamp;
    EXPECT_EQ(got.second, e.second) << c.timestamp;
    EXPECT_EQ(got.nanosecond, e.nanosecond) << c.timestamp;
    EXPECT_EQ(got.weekday, e.weekday) << c.timestamp;
    EXPECT_EQ(got.dayOfYear, e.dayOfYear) << c.timestamp;
    EXPECT_EQ(FromCalendar(e), c.timestamp);
  }
  EXPECT_FALSE(ToCalendar(0, nullptr));
}

TEST(Calendar, RoundTripOverTheWholeRange) {
  // Steps through about ±290 years with an odd step so every field value shows up.
  const int64_t step = 7777777777777777;  // about 90 days and a fraction of a second
  for (int64_t t = std::numeric_limits<int64_t>::min() + 1; t < std::numeric_limits<int64_t>::max() - step; t += step) {
    Calendar c;
    ASSERT_TRUE(ToCalendar(t, &c)) << t;
    ASSERT_EQ(FromCalendar(c), t) << t;
  }
  for (int64_t t = -3000000001; t <= 3000000001; t += 1000000) {
    Calendar c;
    ASSERT_TRUE(ToCalendar(t, &c));
    ASSERT_EQ(FromCalendar(c), t) << t;
  }
}

TEST(Calendar, FromCalendarNormalisesAndIgnoresWeekday) {
  Calendar c{2009, 13, 1, 0, 0, 0, 0, 3, 200};  // month 13: January of the next year
  Calendar expected{2010, 1, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(FromCalendar(c), FromCalendar(expected));
  Calendar dayZero{2000, 3, 0, 0, 0, 0, 0, 0, 0};  // day 0: the last of February
  Calendar leapDay{2000, 2, 29, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(FromCalendar(dayZero), FromCalendar(leapDay));
}

TEST(Calendar, FromCalendarSaturatesOutsideTheTimestampRange) {
  Calendar far{2400, 1, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(FromCalendar(far), std::numeric_limits<int64_t>::max());
  Calendar early{1600, 1, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(FromCalendar(early), std::numeric_limits<int64_t>::min());
}

}  // namespace
}  // namespace Corvanta::Time
