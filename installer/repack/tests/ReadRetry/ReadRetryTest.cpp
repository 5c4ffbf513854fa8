#include <gtest/gtest.h>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/Repack/ReadRetry.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/TimeTesting.h"
#include "RepackTestSupport.h"

namespace RepackTests {
namespace {

using namespace Corvanta::Installer;

// One failed read: the seconds since the previous one, whether a stop is requested by then.
struct Failure {
  uint32_t afterSeconds;
  bool stop;
  uint32_t expected;
};

struct RetryCase {
  const char* name;
  const char* medium;         // the value of "MacOS_InstallerData"; null: not configured
  bool requestMedium;         // the caller may ask for the disc
  std::vector<std::string> discs;  // the user's answers to disc requests
  std::vector<Failure> failures;
  size_t discRequests;
};

// Failure output names the case instead of dumping its bytes.
void PrintTo(const RetryCase& c, std::ostream* out) { *out << c.name; }

class ReadRetryTest : public testing::TestWithParam<RetryCase> {
 protected:
  ReadRetryTest() : clock(SharedClock()) {
    clock.SetTimestamp(0);  // installs it
    SetBridge(&bridge);
  }
  ~ReadRetryTest() override {
    // Threads of the process (the log's flusher) may be reading the clock: it is uninstalled, and
    // lives on, so that none of them reads a clock that is gone.
    Corvanta::Time::Testing::SetClockSource(nullptr);
    SetBridge(nullptr);
    InstallerProductData.ResetToDefaults();
    GetInstallerEngine().Reset();
  }
  static Corvanta::Test::FakeClock& SharedClock() {
    static auto* shared = new Corvanta::Test::FakeClock;
    return *shared;
  }

  Corvanta::Test::RecordingBridge bridge;
  Corvanta::Test::FakeClock& clock;
};

TEST_P(ReadRetryTest, Decides) {
  const RetryCase& c = GetParam();
  if (c.medium) InstallerProductData.Set("MacOS_InstallerData", c.medium);
  bridge.ScriptDiscs(c.discs);
  ReadRetryState state;
  InstallerStatus last = InstallerStatus::MakeError("bad sector");
  for (size_t i = 0; i < c.failures.size(); ++i) {
    SCOPED_TRACE(i + 1);
    clock.AdvanceMs(uint64_t(c.failures[i].afterSeconds) * 1000);
    if (c.failures[i].stop) GetInstallerEngine().Stop();
    bool reopen = false;
    EXPECT_EQ(ReadRetry(state, last, c.requestMedium, reopen), c.failures[i].expected);
    EXPECT_EQ(reopen, c.failures[i].expected == kReadAgain && i >= 2 && c.discRequests > 0);
  }
  EXPECT_EQ(bridge.Calls("RequestCD").size(), c.discRequests);
}

std::vector<Failure> Fifty(bool stopAtEnd) {
  std::vector<Failure> failures = {{0, false, kReadAgain}, {0, false, kReadAgain}};
  for (int i = 3; i < 50; ++i) failures.push_back({0, false, kReadAgain});
  failures.push_back({100, stopAtEnd, kReadAgain});
  if (stopAtEnd) failures.back().expected = kReadStop;
  return failures;
}

std::vector<std::string> Discs(size_t count) { return std::vector<std::string>(count, "/media/gravok"); }

constexpr const char* kDisc = "Gravok Disc:GRAVOK:Data/Install.vrk";

INSTANTIATE_TEST_SUITE_P(
    Table, ReadRetryTest,
    testing::Values(
        RetryCase{"NoMediumThreeAttempts", nullptr, true, {},
                  {{0, false, kReadAgain}, {0, false, kReadAgain}, {0, false, kReadStop}}, 0},
        // An empty value: the installer's data lie beside it, on no medium of their own to ask for.
        RetryCase{"EmptyMediumThreeAttempts", "", true, Discs(1),
                  {{0, false, kReadAgain}, {0, false, kReadAgain}, {0, false, kReadStop}}, 0},
        RetryCase{"NotAllowedToAsk", kDisc, false, Discs(1),
                  {{0, false, kReadAgain}, {0, false, kReadAgain}, {0, false, kReadStop}}, 0},
        RetryCase{"SixtySecondsStillAsks", kDisc, true, Discs(1),
                  {{0, false, kReadAgain}, {0, false, kReadAgain}, {60, false, kReadAgain}}, 1},
        RetryCase{"SixtyOneSecondsGivesUp", kDisc, true, Discs(1),
                  {{0, false, kReadAgain}, {0, false, kReadAgain}, {61, false, kReadGiveUp}}, 0},
        RetryCase{"DiscRequestCancelled", kDisc, true, {""},
                  {{0, false, kReadAgain}, {0, false, kReadAgain}, {0, false, kReadStop}}, 1},
        RetryCase{"StopAtTheSecondFailure", kDisc, true, Discs(1), {{0, false, kReadAgain}, {0, true, kReadStop}}, 0},
        RetryCase{"FiftiethFailureAsksPastTheTimeLimit", kDisc, true, Discs(49), Fifty(false), 48},
        // The fiftieth failure skips the stop test, but a user who asked to stop is never asked
        // for a disc.
        RetryCase{"NoDiscAfterAStop", kDisc, true, Discs(49), Fifty(true), 47}),
    [](const testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// The second failure is logged with the last status's message and starts the clock.
TEST(ReadRetryLog, SecondFailureIsLoggedOnce) {
  Corvanta::Test::TempDir dir;
  GetInstallLog().ClearInstallLog();
  ReadRetryState state;
  bool reopen = false;
  InstallerStatus last = InstallerStatus::MakeError("bad sector");
  for (int i = 0; i < 3; ++i) (void)ReadRetry(state, last, false, reopen);
  EXPECT_EQ(CountOf(InstallLogText(dir), "Error encountered. Retrying: bad sector"), 1u);
  EXPECT_EQ(state.attempts, 3u);
}

}  // namespace
}  // namespace RepackTests
