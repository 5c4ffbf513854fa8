/*
 * Checks how a list of system versions is matched against the running system, and what verdict on
 * support and recommendation follows from the match. The tests set the running version through an
 * override, then either call MatchOSVersion directly or store the list as product data and ask
 * IsSupportedOS or IsRecommendedOS. Override and product data are shared by all tests, so the
 * fixture resets both after each one.
 */
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Installer/FileList/OSRequirements.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/System.h"

namespace Corvanta::Installer {
namespace {

class OSRequirements : public ::testing::Test {
 protected:
  void TearDown() override {
    System::SetSystemVersionOverride(-1, -1, -1);
    InstallerProductData.ResetToDefaults();
  }
  static void Run(int32_t major, int32_t minor, int32_t bugfix) {
    System::SetSystemVersionOverride(major, minor, bugfix);
  }
};

// The last three fields default to 0, so a version given as major, minor and bugfix compares equal
// only to a reference without a fourth field or service pack.
OSVersion Version(int32_t major, int32_t minor, int32_t bugfix, int32_t fourth = 0, int32_t spMajor = 0,
                  int32_t spMinor = 0) {
  OSVersion v;
  v.major = major;
  v.minor = minor;
  v.bugfix = bugfix;
  v.fourth = fourth;
  v.servicePackMajor = spMajor;
  v.servicePackMinor = spMinor;
  return v;
}

// Major and minor choose the item, bugfix does not: 10.5.1 picks 10,5,2 from the first list. When
// no item fits, the lowest one is taken wherever it stands, so 10.6.0 gets 10.4.11 from
// "10,5,2:10,4,11". A list without a readable item gives 99.99.0.
TEST_F(OSRequirements, TheReferenceIsTheItemOfTheRunningReleaseElseTheLowest) {
  struct Case {
    const char* list;
    OSVersion running;
    OSVersion reference;
  } cases[] = {
      {"10,4,11:10,5,2", Version(10, 5, 1), Version(10, 5, 2)},
      {"10,4,11:10,5,2", Version(10, 3, 9), Version(10, 4, 11)},
      {"10,5,2:10,4,11", Version(10, 6, 0), Version(10, 4, 11)},
      // A field the item leaves out keeps the value of the item before.
      {"10,4,11:10,5", Version(10, 5, 0), Version(10, 5, 11)},
      {"10,4-sp2", Version(10, 4, 0), Version(10, 4, 0, 0, 2)},
      {"10,4,11,2-SP3,1", Version(9, 0, 0), Version(10, 4, 11, 2, 3, 1)},
      {"10,4,11 the last with the old drivers", Version(10, 4, 0), Version(10, 4, 11)},
      {"::10,4,11::", Version(10, 4, 0), Version(10, 4, 11)},
      {"10.4:10,x:-SP1:10,4,11,2,5", Version(10, 4, 0), Version(99, 99, 0)},
      {"", Version(10, 4, 0), Version(99, 99, 0)},
      {"99999999999,4,1", Version(2147483647, 4, 0), Version(2147483647, 4, 1)},  // held at the largest value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // The override takes three fields only, so a running system here has no fourth field or
    // service pack of its own.
    Run(c.running.major, c.running.minor, c.running.bugfix);
    OSVersion reference;
    reference.Clear();
    MatchOSVersion(c.list, reference);
    EXPECT_EQ(OSVersion::Compare(reference, c.reference), 0)
        << reference.major << "." << reference.minor << "." << reference.bugfix << "." << reference.fourth << " SP"
        << reference.servicePackMajor << "," << reference.servicePackMinor;
  }
}

// The reference is chosen first and then compared field by field. 10.5.1 fails against
// "10,4,11:10,5,2" because its own release asks for 10.5.2, though it is newer than 10.4.11. With
// "10,4-sp2", 10.4.0 lacks the service pack, while 10.4.1 passes because bugfix is compared before
// it. "10.4" cannot be read, so the reference is 99.99.0 and nothing listed reaches it.
TEST_F(OSRequirements, SupportedWhenTheRunningVersionReachesTheReference) {
  struct Case {
    const char* list;
    OSVersion running;
    bool supported;
  } cases[] = {
      {"10,3,9", Version(10, 3, 9), true},
      {"10,3,9", Version(10, 5, 2), true},
      {"10,3,9", Version(10, 3, 8), false},
      {"10,3,9", Version(10, 2, 8), false},
      {"10,4,11:10,5,2", Version(10, 5, 1), false},
      {"10,4,11:10,5,2", Version(10, 4, 11), true},
      {"10,4,11:10,5,2", Version(10, 6, 0), true},
      {"10,4,11:10,5,2", Version(10, 3, 9), false},
      {"10,4,11:10,5", Version(10, 5, 0), false},
      {"10,4-sp2", Version(10, 4, 0), false},
      {"10,4-sp2", Version(10, 4, 1), true},
      {"10,4,11 remark", Version(10, 4, 11), true},
      {"10.4", Version(10, 4, 0), false},
      {"10,4,11,2", Version(10, 4, 11), false},
      {"10,4,11-SP1", Version(10, 4, 11), false},
      {"10,4,10-SP1", Version(10, 4, 11), true},
      {"", Version(10, 4, 11), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " on " + std::to_string(c.running.major) + "." +
                 std::to_string(c.running.minor) + "." + std::to_string(c.running.bugfix));
    Run(c.running.major, c.running.minor, c.running.bugfix);
    // Each check reads its own key; given the same list, both must reach the same verdict.
    InstallerProductData.Set("MacOS_SupportedOS", c.list);
    EXPECT_EQ(IsSupportedOS(), c.supported);
    InstallerProductData.Set("MacOS_RecommendedOS", c.list);
    EXPECT_EQ(IsRecommendedOS(), c.supported);
  }
}

TEST_F(OSRequirements, AMissingRecommendedListRecommendsEverySystem) {
  Run(10, 4, 11);
  // The test means something only while the key is absent, so a value left by another test must
  // end it here.
  ASSERT_FALSE(InstallerProductData.HasSymbol("MacOS_RecommendedOS"));
  EXPECT_TRUE(IsRecommendedOS());
  InstallerProductData.Set("MacOS_RecommendedOS", "");
  // Once the key exists the list decides, and the answer for a missing key no longer applies.
  EXPECT_FALSE(IsRecommendedOS());
}

}  // namespace
}  // namespace Corvanta::Installer
