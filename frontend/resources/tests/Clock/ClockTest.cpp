#include <gtest/gtest.h>

#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Frontend/Resources/Test/SteppedClock.h"
#include "Corvanta/Test/FakeClock.h"

namespace Corvanta::Frontend::Test {

TEST(FrontendClock, ReadsTheCoresClockUnlessASteppedClockStandsIn) {
  Corvanta::Test::FakeClock core(0, 5000000000ull);
  EXPECT_EQ(NowMs(), 5000u);
  core.AdvanceMs(250);
  EXPECT_EQ(NowMs(), 5250u);
  {
    SteppedClock stepped(1000);
    EXPECT_EQ(NowMs(), 1000u);
    core.AdvanceMs(250);  // the core's clock no longer reaches the frontend
    EXPECT_EQ(NowMs(), 1000u);
    // Sixty frames are one second exactly: the steps do not drift.
    for (int frame = 1; frame <= 60; ++frame) {
      stepped.StepFrame();
      EXPECT_EQ(NowMs(), 1000u + uint64_t(frame) * 1000 / 60);
    }
    EXPECT_EQ(NowMs(), 2000u);
    stepped.AdvanceMs(5);
    EXPECT_EQ(stepped.NowMs(), 2005u);
  }
  EXPECT_EQ(NowMs(), 5500u);
}

}  // namespace Corvanta::Frontend::Test
