/*
 * Checks the store of named conditions and the step that fills it with facts about the machine. A
 * name counts as set if it is in the persistent or the one-time set, and only the latter can be
 * emptied as a whole. ComputeSystemConditions takes rights, system support, memory and processor
 * speed from a SystemConditionSource and compares the last two with needs in the global
 * InstallerProductData. FakeSource supplies those facts so that exact boundaries can be tried,
 * while the last test also uses the default source. Product data, symbols, the installed source
 * and the version override are global, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/System.h"

namespace Corvanta::Installer {
namespace {

// SetCondition and SetOneTimeCondition each touch only their own set, while IsSet looks in both.
// "Both" therefore outlives its removal from the persistent set and goes with the one-time clear.
TEST(Conditions, PersistentAndOneTimeSetsAreSeparate) {
  Conditions conditions;
  conditions.SetCondition("A", true);
  conditions.SetCondition("A", true);
  conditions.SetCondition("A", false);
  EXPECT_FALSE(conditions.IsSet("A")) << "a set holds a name once, so one clear removes it";

  conditions.SetCondition("Both", true);
  conditions.SetOneTimeCondition("Both", true);
  conditions.SetOneTimeCondition("Once", true);
  conditions.SetCondition("Kept", true);
  conditions.SetCondition("Both", false);
  EXPECT_TRUE(conditions.IsSet("Both")) << "still in the one-time set";
  EXPECT_TRUE(conditions.IsSet("Once"));

  conditions.ClearOneTimeConditions();
  EXPECT_FALSE(conditions.IsSet("Both"));
  EXPECT_FALSE(conditions.IsSet("Once"));
  EXPECT_TRUE(conditions.IsSet("Kept"));

  conditions.SetOneTimeCondition("Once", true);
  conditions.SetOneTimeCondition("Once", false);
  EXPECT_FALSE(conditions.IsSet("Once"));
}

// A null is treated as the empty name when setting as well as when asking; that name is not set
// until someone sets it.
TEST(Conditions, NamesAreCaseSensitiveAndNullIsTheEmptyName) {
  Conditions conditions;
  conditions.SetCondition("MacOS", true);
  EXPECT_TRUE(conditions.IsSet("MacOS"));
  EXPECT_FALSE(conditions.IsSet("macos"));
  EXPECT_FALSE(conditions.IsSet("MACOS"));
  EXPECT_FALSE(conditions.IsSet(""));
  conditions.SetCondition(nullptr, true);
  EXPECT_TRUE(conditions.IsSet(""));
  EXPECT_TRUE(conditions.IsSet(nullptr));
}

// The suffix is joined to the name directly, and the plain name is left unset.
TEST(Conditions, SetChangedSetsThePersistentHasChangedName) {
  Conditions conditions;
  conditions.SetChanged("Music");
  EXPECT_TRUE(conditions.IsSet("MusicHasChanged"));
  EXPECT_FALSE(conditions.IsSet("Music"));
  conditions.ClearOneTimeConditions();
  EXPECT_TRUE(conditions.IsSet("MusicHasChanged"));
}

TEST(Conditions, ThreadsMaySetAndTestAtOnce) {
  Conditions conditions;
  std::thread setter([&] {
    // Fifty is even, so a name's number is odd or even as i is: n0 is set at each of its turns and
    // n7 is cleared at each of its turns.
    for (int i = 0; i < 2000; ++i) conditions.SetOneTimeCondition(("n" + std::to_string(i % 50)).c_str(), i % 2 == 0);
  });
  for (int i = 0; i < 2000; ++i) {
    conditions.SetCondition("Main", true);
    (void)conditions.IsSet("n7");  // only the sanitizers judge this loop
  }
  // The thread uses the local object by reference, so it must end before the last check and before
  // the object goes.
  setter.join();
  EXPECT_TRUE(conditions.IsSet("Main"));
}

// Facts given by the test; the product values come from InstallerProductData.
class FakeSource : public SystemConditionSource {
 public:
  // With these defaults no fact holds, so a test sets only what it varies.
  bool admin = false, supported = false, recommended = false;
  uint64_t memoryBytes = 0, cpuHz = 0;
  int detections = 0;
  bool IsUserAdmin() override { return admin; }
  bool IsSupportedOS() override { return supported; }
  bool IsRecommendedOS() override { return recommended; }
  uint64_t GetPhysicalMemoryBytes() override { return memoryBytes; }
  uint64_t GetCpuFrequencyHz() override { return cpuHz; }
  // Writes into the object it is given; finding "Installed" there shows that the caller passed on
  // its own conditions.
  void DetectInstalledProduct(Conditions& conditions) override {
    ++detections;
    conditions.SetCondition("Installed", true);
  }
};

class SystemConditions : public ::testing::Test {
 protected:
  void TearDown() override { InstallerProductData.Clear(); }
};

// RecommendedOS needs both answers: a system that is recommended but not supported sets neither
// name. MacOS is set whatever the source says, and detection runs once for each computation.
TEST_F(SystemConditions, RightsSystemChecksAndDetection) {
  struct Case {
    const char* name;
    bool admin, supported, recommended;
    bool isAdmin, supportedOS, recommendedOS;
  } cases[] = {
      {"nothing holds", false, false, false, false, false, false},
      {"admin", true, false, false, true, false, false},
      {"recommended without supported", false, false, true, false, false, false},
      {"supported", false, true, false, false, true, false},
      {"supported and recommended", true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conditions conditions;
    FakeSource source;
    source.admin = c.admin;
    source.supported = c.supported;
    source.recommended = c.recommended;
    conditions.ComputeSystemConditions(source);
    EXPECT_TRUE(conditions.IsSet("MacOS"));
    EXPECT_EQ(conditions.IsSet("IsAdmin"), c.isAdmin);
    EXPECT_EQ(conditions.IsSet("SupportedOS"), c.supportedOS);
    EXPECT_EQ(conditions.IsSet("RecommendedOS"), c.recommendedOS);
    EXPECT_EQ(source.detections, 1);
    EXPECT_TRUE(conditions.IsSet("Installed"));
  }
}

// The computation only adds names. The source reports no rights and no memory against a need of
// 4096, yet both earlier names stay, so a fresh answer needs a fresh object.
TEST_F(SystemConditions, ConditionsThatDoNotHoldAreNotRemoved) {
  Conditions conditions;
  conditions.SetCondition("IsAdmin", true);
  conditions.SetCondition("EnoughRAM", true);
  InstallerProductData.Set("SuggestedRAM", "4096");
  FakeSource source;
  conditions.ComputeSystemConditions(source);
  EXPECT_TRUE(conditions.IsSet("IsAdmin"));
  EXPECT_TRUE(conditions.IsSet("EnoughRAM"));
}

// The need is read from MacOS_SuggestedRAM, or from SuggestedRAM if that gives 0, and is compared
// with whole MiB of memory. One byte less than 512 MiB counts as 511 and fails a need of 512. An
// own value of 256 is met by 300 MiB although the fallback asks for 4096. Numbers are read from
// the front, so "  +1024MB" is 1024 and plain text is 0.
TEST_F(SystemConditions, MemoryBoundaries) {
  constexpr uint64_t kMiB = 1 << 20;
  struct Case {
    const char* name;
    const char* macRam;  // null: not in the product data
    const char* ram;
    uint64_t bytes;
    bool enough;
  } cases[] = {
      {"fallback met exactly", "", "512", 512 * kMiB, true},
      {"fallback one short", "", "512", 511 * kMiB, false},
      {"a part of a MiB does not count", nullptr, "512", 512 * kMiB - 1, false},
      {"own value before the fallback", "256", "4096", 300 * kMiB, true},
      {"own value 0 takes the fallback", "0", "4096", 300 * kMiB, false},
      {"leading blanks, sign and trailing text", "  +1024MB", nullptr, 1024 * kMiB, true},
      {"no value at all counts as 0", nullptr, nullptr, 0, true},
      {"text only counts as 0", "lots", "plenty", 0, true},
      {"a negative need is a huge one", "-1", nullptr, UINT64_C(1) << 40, false},
      {"beyond 32 bits of MiB", "4294967295", nullptr, UINT64_C(4294967295) * kMiB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, because a null stands for a key that must really be missing.
    InstallerProductData.Clear();
    if (c.macRam) InstallerProductData.Set("MacOS_SuggestedRAM", c.macRam);
    if (c.ram) InstallerProductData.Set("SuggestedRAM", c.ram);
    Conditions conditions;
    FakeSource source;
    source.memoryBytes = c.bytes;
    conditions.ComputeSystemConditions(source);
    EXPECT_EQ(conditions.IsSet("EnoughRAM"), c.enough);
  }
}

// The speed is cut to whole MHz and 20 is added before comparing: 1980000000 Hz gives 1980 + 20 =
// 2000 and meets the need, while 1979999999 Hz gives 1979 + 20 = 1999 and does not. An unknown
// speed of 0 thus meets a need of 1 but not of 21.
TEST_F(SystemConditions, ProcessorBoundaries) {
  struct Case {
    const char* name;
    const char* mhz;  // null: not in the product data
    uint64_t hz;
    bool enough;
  } cases[] = {
      {"rounded up by 20 MHz", "2000", 1980000000, true},
      {"one MHz short after rounding", "2000", 1979000000, false},
      {"just under the step", "2000", 1979999999, false},
      {"unknown speed against no need", nullptr, 0, true},
      {"unknown speed against a need", "1", 0, true},
      {"unknown speed against more than the rounding", "21", 0, false},
      {"a negative need is a huge one", "-5", 4000000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerProductData.Clear();
    if (c.mhz) InstallerProductData.Set("Intel_SuggestedMHz", c.mhz);
    Conditions conditions;
    FakeSource source;
    source.cpuHz = c.hz;
    conditions.ComputeSystemConditions(source);
    EXPECT_EQ(conditions.IsSet("EnoughCPU"), c.enough);
  }
}

TEST_F(SystemConditions, TheInstalledSourceIsUsedAndNullRestoresTheDefault) {
  FakeSource source;
  source.supported = true;
  // Only the address of a local object is handed over here, so the default has to be restored
  // before the test returns.
  SetSystemConditionSource(&source);
  Conditions conditions;
  conditions.ComputeSystemConditions();
  EXPECT_EQ(source.detections, 1);
  EXPECT_TRUE(conditions.IsSet("SupportedOS"));
  SetSystemConditionSource(nullptr);
  EXPECT_NE(&GetSystemConditionSource(), &source);
  // The default asks the product's version lists.
  InstallerProductData.Set("MacOS_SupportedOS", "10,4");
  Symbols.Set("OriginalInstallPath", "");  // no earlier folder: the registry is not read
  for (int32_t minor : {3, 4}) {
    SCOPED_TRACE(minor);
    // 10.3.9 is below the lower bound of 10.4 despite its higher last number, and 10.4.0 meets it
    // exactly.
    System::SetSystemVersionOverride(10, minor, minor == 3 ? 9 : 0);
    Conditions defaults;
    defaults.ComputeSystemConditions();
    EXPECT_EQ(defaults.IsSet("SupportedOS"), minor == 4);
    // No list of recommended versions is set, and the answer then equals the one for support.
    EXPECT_EQ(defaults.IsSet("RecommendedOS"), minor == 4);
    EXPECT_TRUE(defaults.IsSet("MacOS"));
  }
  // Negative numbers lift the override. This and the symbols are reset here because the fixture
  // clears only the product data.
  System::SetSystemVersionOverride(-1, -1, -1);
  Symbols.ResetToDefaults();
}

}  // namespace
}  // namespace Corvanta::Installer
