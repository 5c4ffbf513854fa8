/*
 * Starts two members that sit in long waits, then checks that destroying the group ends both
 * early. The members report their exit through a shared counter.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"

namespace Corvanta::Thread {
namespace {

std::atomic<int> ended;

// Checks MemberRunning again after each wait, so a wait that merely ends does not end the member.
uintptr_t Service(uintptr_t member) {
  while (Group::MemberRunning(member)) Group::MemberWait(member, 10000);
  ended.fetch_add(1);
  return 0;
}

TEST(Group, InitTakesTheProcessorCountAndDestroyStopsEveryMember) {
  ended = 0;
  Group group;
  EXPECT_EQ(Group::Init(&group), CpuCount());
  ASSERT_TRUE(Group::AddMember(&group, Service, "service one"));
  ASSERT_TRUE(Group::AddMember(&group, Service, "service two"));
  SleepMs(10);
  EXPECT_EQ(ended.load(), 0);
  uint64_t start = Time::GetElapsedMs();
  Group::Destroy(&group);  // wakes the members instead of letting their 10 s waits run out
  // Half of one 10 s wait, so a Destroy that let a wait expire would fail.
  EXPECT_LT(Time::GetElapsedMs() - start, 5000u);
  EXPECT_EQ(ended.load(), 2);
}

TEST(Group, EmptyGroup) {
  Group group;
  EXPECT_GT(Group::Init(&group), 0u);
  Group::Destroy(&group);
}

}  // namespace
}  // namespace Corvanta::Thread
