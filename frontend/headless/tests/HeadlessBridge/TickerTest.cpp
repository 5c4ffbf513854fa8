// The loop's repeating ticker: due ticks run in Pump, RunUntil wakes for them, late ones are not
// made up, and a tick that pumps does not tick again inside itself.
#include <gtest/gtest.h>

#include <cstdio>

#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Time.h"

namespace {

using Corvanta::Frontend::HeadlessBridge;

HeadlessBridge::Options Quiet() {
  HeadlessBridge::Options options;
  options.out = tmpfile();
  options.terminal = false;
  return options;
}

TEST(HeadlessTicker, PumpRunsItWhenDueAndLateTicksAreNotMadeUp) {
  Corvanta::Test::FakeClock clock;
  HeadlessBridge bridge(Quiet());
  int ticks = 0;
  bridge.SetTicker(16, [&] {
    ++ticks;
    bridge.Pump();  // a tick that pumps ticks no second time inside itself
  });
  bridge.Pump();
  EXPECT_EQ(ticks, 1);  // the first at once
  clock.AdvanceMs(15);
  bridge.Pump();
  EXPECT_EQ(ticks, 1);
  clock.AdvanceMs(1);
  bridge.Pump();
  EXPECT_EQ(ticks, 2);
  clock.AdvanceMs(100);  // six periods late: one tick
  bridge.Pump();
  bridge.Pump();
  EXPECT_EQ(ticks, 3);
  bridge.SetTicker(0, [&] { ++ticks; });  // removed
  clock.AdvanceMs(100);
  bridge.Pump();
  EXPECT_EQ(ticks, 3);
}

TEST(HeadlessTicker, RunUntilWakesForItsTicks) {
  HeadlessBridge bridge(Quiet());
  int ticks = 0;
  bridge.SetTicker(5, [&] { ++ticks; });
  const uint64_t start = Corvanta::Time::GetElapsedMs();
  // Nothing is posted: only the ticker's own waking moves the loop on. Forty ticks take 195 ms;
  // woken only by the wait without posts, they would take 50 ms each, 1950 ms. The bound between
  // leaves a busy machine 20 ms of lateness a tick.
  EXPECT_TRUE(bridge.RunUntil([&] { return ticks >= 40; }, 60000));
  EXPECT_GE(Corvanta::Time::GetElapsedMs() - start, 195u);
  EXPECT_LT(Corvanta::Time::GetElapsedMs() - start, 1000u);
}

}  // namespace
