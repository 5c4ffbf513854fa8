#include <gtest/gtest.h>

#include <atomic>

#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"
#include "Thread/Interrupt.h"
#include "Thread/ThreadRecord.h"

namespace Corvanta::Thread {
namespace {

TEST(SleepMs, SleepsAtLeastTheTimeAndZeroYields) {
  uint64_t start = Time::GetElapsedNs();
  EXPECT_TRUE(SleepMs(25));
  EXPECT_GE(Time::GetElapsedNs() - start, 25000000u);
  start = Time::GetElapsedNs();
  EXPECT_TRUE(SleepMs(0));
  // A yield only gives up the processor: on a loaded machine the scheduler may take a while to give
  // it back, but nowhere near a real sleep's rounding or a sleep of the next length.
  EXPECT_LT(Time::GetElapsedNs() - start, 200000000u);
}

uintptr_t SleepAndMeasure(uintptr_t ms) {
  uint64_t start = Time::GetElapsedNs();
  SleepMs(uint32_t(ms));
  return uintptr_t((Time::GetElapsedNs() - start) / 1000000);
}

TEST(SleepMs, InterruptedSleepGoesOnWithTheRest) {
  ::Corvanta::Test::InstallInterruptHandler();
  Handle* sleeper = nullptr;
  ASSERT_TRUE(Create(SleepAndMeasure, 120, &sleeper, "sleeper", 0, 0));
  for (int i = 0; i < 4; ++i) {
    SleepMs(15);
    ::Corvanta::Test::Interrupt(sleeper->native);
  }
  Join(sleeper);
  EXPECT_GE(GetResult(sleeper), 120u);
  Release(sleeper);
}

}  // namespace
}  // namespace Corvanta::Thread
