/*
 * Checks how system versions are ordered, cleared and read. Version builds a value from plain
 * numbers, with zero for those not given, and Compare is then tried on pairs in both directions.
 * Get is tried against an override, an environment variable and finally the running system.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/System.h"

namespace Corvanta::Installer {
namespace {

OSVersion Version(int32_t major, int32_t minor, int32_t bugfix, int32_t fourth = 0, int32_t spMajor = 0,
                  int32_t spMinor = 0, int32_t platform = 0) {
  OSVersion v;
  v.major = major;
  v.minor = minor;
  v.bugfix = bugfix;
  v.fourth = fourth;
  v.servicePackMajor = spMajor;
  v.servicePackMinor = spMinor;
  v.platformCode = platform;
  return v;
}

// Compares major, minor, bugfix, both service pack numbers and then the fourth, stopping at the
// first difference: service pack 1 with fourth 0 is above service pack 0 with fourth 5.
TEST(OSVersion, CompareOrdersTheServicePackBeforeTheFourthNumber) {
  struct Case {
    const char* name;
    OSVersion a, b;
    int expected;
  } cases[] = {
      {"equal", Version(10, 4, 11), Version(10, 4, 11), 0},
      {"major decides", Version(11, 0, 0), Version(10, 9, 9), 1},
      {"minor decides", Version(10, 3, 9), Version(10, 4, 0), -1},
      {"bugfix decides", Version(10, 4, 10), Version(10, 4, 11), -1},
      {"service pack before fourth", Version(10, 4, 0, 0, 1), Version(10, 4, 0, 5, 0), 1},
      {"service pack minor before fourth", Version(10, 4, 0, 0, 1, 0), Version(10, 4, 0, 9, 1, 1), -1},
      {"fourth last", Version(10, 4, 0, 6), Version(10, 4, 0, 5), 1},
      {"signed", Version(-1, 0, 0), Version(0, 0, 0), -1},
      {"platform code is never compared", Version(10, 4, 0, 0, 0, 0, 4), Version(10, 4, 0, 0, 0, 0, 2), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OSVersion::Compare(c.a, c.b), c.expected);
    EXPECT_EQ(OSVersion::Compare(c.b, c.a), -c.expected);
  }
}

TEST(OSVersion, ClearKeepsThePlatformCode) {
  OSVersion v = Version(1, 2, 3, 4, 5, 6, 7);
  v.Clear();
  EXPECT_EQ(OSVersion::Compare(v, Version(0, 0, 0)), 0);
  EXPECT_EQ(v.fourth, 0);
  // Needs its own check, because Compare ignores the platform code.
  EXPECT_EQ(v.platformCode, 7);
}

TEST(OSVersion, GetReadsTheSystemVersion) {
  System::SetSystemVersionOverride(10, 4, 11);
  // Filled with nines so that any number Get fails to overwrite shows up.
  OSVersion v = Version(9, 9, 9, 9, 9, 9, 0);
  v.Get();
  EXPECT_EQ(OSVersion::Compare(v, Version(10, 4, 11)), 0);
  EXPECT_EQ(v.fourth, 0);
  EXPECT_EQ(v.servicePackMajor, 0);
  EXPECT_EQ(v.platformCode, OSVersion::kPlatformCode);

  // A version that cannot be read is 0.0.0, never the numbers held before.
  System::SetSystemVersionOverride(-1, -1, -1);
  // With the override lifted this variable is consulted before the kernel, and its text holds no
  // number.
  setenv("CORVANTA_OS_VERSION", "unknown", 1);
  v.Get();
  EXPECT_EQ(OSVersion::Compare(v, Version(0, 0, 0)), 0);
  unsetenv("CORVANTA_OS_VERSION");
  v.Get();
  EXPECT_GT(v.major, 0) << "the running kernel has a version";
}

}  // namespace
}  // namespace Corvanta::Installer
