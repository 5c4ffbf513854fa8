/*
 * Checks the clock functions against the real system clock, within tolerances, and under a fake
 * clock, with exact values. The fake one takes over when constructed and gives way at the end of
 * its scope, so scope decides which clock a call reads.
 */
#include <gtest/gtest.h>
#include <time.h>

#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"

namespace Corvanta::Time {
namespace {

int64_t RealNowTimestamp() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Moves to the 2000 epoch before scaling: 1 s and 5 ns after it gives 1000000005.
  return (int64_t(now.tv_sec) - kEpoch2000) * kNsPerSecond + now.tv_nsec;
}

TEST(Clock, TimestampFollowsTheWallClockAndNeverDecreases) {
  int64_t real = RealNowTimestamp();
  int64_t previous = GetTimestamp();
  EXPECT_LT(std::llabs(previous - real), 5 * kNsPerSecond);
  for (int i = 0; i < 10000; ++i) {
    int64_t now = GetTimestamp();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

TEST(Clock, ElapsedCountersAgree) {
  uint64_t ns = GetElapsedNs();
  uint64_t us = GetElapsedUs();
  uint64_t ms = GetElapsedMs();
  uint64_t sec = GetElapsedSec();
  // Read one after another, so a later counter cannot be below the earlier nanoseconds cut to its
  // unit.
  EXPECT_GE(us, ns / 1000);
  EXPECT_GE(ms, ns / 1000000);
  EXPECT_GE(sec, ns / 1000000000);
  EXPECT_LE(sec, GetElapsedNs() / 1000000000);
  Thread::SleepMs(20);
  EXPECT_GE(GetElapsedMs() - ms, 20u);
}

TEST(Clock, FakeClockDrivesTimestampsAndSettingTheWallClockBackMovesNothing) {
  const int64_t start = 1200798848000000000;  // after 2038
  {
    ::Corvanta::Test::FakeClock clock(start, 5000000000ull);
    EXPECT_EQ(GetTimestamp(), start);
    EXPECT_EQ(GetElapsedMs(), 5000u);
    clock.AdvanceMs(1500);
    EXPECT_EQ(GetTimestamp(), start + 1500 * 1000000);
    // 5 s plus 1500 ms is 6.5 s: whole seconds drop the half, microseconds keep it.
    EXPECT_EQ(GetElapsedSec(), 6u);
    EXPECT_EQ(GetElapsedUs(), 6500000u);

    clock.SetWallClock(start - 3600 * kNsPerSecond);  // the system clock set back an hour
    EXPECT_EQ(GetTimestamp(), start + 1500 * 1000000);
    clock.AdvanceNs(1);
    EXPECT_EQ(GetTimestamp(), start + 1500 * 1000000 + 1);

    clock.SetTimestamp(0);  // re-based explicitly by the test
    EXPECT_EQ(GetTimestamp(), 0);
  }
  // Uninstalled: the real clock again.
  EXPECT_LT(std::llabs(GetTimestamp() - RealNowTimestamp()), 5 * kNsPerSecond);
}

TEST(Clock, TimeOfDayIsHourAndMinuteOnTheFirstDayOf2000) {
  Calendar moment{2009, 6, 15, 13, 45, 27, 123456789, 0, 0};
  ::Corvanta::Test::FakeClock clock(FromCalendar(moment));
  // 13:45:27.123456789 loses its seconds and fraction, which leaves 49500 s in nanoseconds.
  EXPECT_EQ(GetTimeOfDay(), (13 * 3600 + 45 * 60) * kNsPerSecond);
}

}  // namespace
}  // namespace Corvanta::Time
