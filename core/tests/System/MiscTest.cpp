/*
 * Checks which source decides the system version: a version set in code beats the environment
 * variable, and the kernel release answers when neither is given. The steps depend on their order,
 * because an override stays in force until it is withdrawn.
 */
#include <gtest/gtest.h>

#include "Corvanta/System.h"
#include "System/SystemTestSupport.h"

namespace Corvanta {
namespace {

TEST(SystemVersion, KernelReleaseUnlessOverridden) {
  int32_t major = -1, minor = -1, patch = -1;
  {
    SystemTest::EnvGuard none("CORVANTA_OS_VERSION", nullptr);
    ASSERT_TRUE(System::GetSystemVersion(&major, &minor, &patch));
    EXPECT_GE(major, 2);  // a Linux kernel
    EXPECT_GE(minor, 0);
  }
  {
    SystemTest::EnvGuard version("CORVANTA_OS_VERSION", "10.4.11");
    ASSERT_TRUE(System::GetSystemVersion(&major, &minor, &patch));
    EXPECT_EQ(major, 10);
    EXPECT_EQ(minor, 4);
    EXPECT_EQ(patch, 11);
    System::SetSystemVersionOverride(6, 1, 0);  // the setter wins over the variable
    ASSERT_TRUE(System::GetSystemVersion(&major, &minor, &patch));
    EXPECT_EQ(major * 10000 + minor * 100 + patch, 60100);
    // Negative numbers withdraw the override. Left in place, it would hide the unreadable variable
    // tried next.
    System::SetSystemVersionOverride(-1, -1, -1);
  }
  SystemTest::EnvGuard broken("CORVANTA_OS_VERSION", "unknown");
  EXPECT_FALSE(System::GetSystemVersion(&major, &minor, &patch));
  // Without a version the launch route is not available.
  System::LookupOpenApplication();
  EXPECT_FALSE(System::OpenApplicationAvailable());
  // The kernel release answers again, so a repeated lookup finds the route.
  unsetenv("CORVANTA_OS_VERSION");
  System::LookupOpenApplication();
  EXPECT_TRUE(System::OpenApplicationAvailable());
}

}  // namespace
}  // namespace Corvanta
