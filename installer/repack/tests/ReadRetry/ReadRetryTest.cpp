// The read-retry policy: at once, then logged with a 60-second clock, then the disc, the stop.
#include <gtest/gtest.h>

#include "Corvanta/Installer/Bridge.h"
#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/ReadRetry.h"
#include "Corvanta/Installer/Services.h"
#include "Corvanta/Installer/Symbols.h"
#include "Corvanta/Test/FakeClock.h"

namespace Corvanta::Installer {
namespace {

struct DiscBridge final : Bridge {
  std::string answer;
  int requests = 0;
  std::string RequestCD(const char*, const char*, const char*) override {
    ++requests;
    return answer;
  }
};

struct Volumes final : StartupService {
  std::string mounted;
  std::string FindVolumeByName(const char*, const char*) override { return mounted; }
};

TEST(ReadRetry, AnswersByAttemptTimeStopAndDisc) {
  struct Case {
    const char* name;
    bool configured;        // the product names its installer-data disc
    bool requestMedium;     // the caller may ask for it
    const char* mounted;    // what the volume search finds
    const char* supplied;   // what the user's disc request answers
    uint32_t seen;          // failures before the last one
    uint32_t secondsLater;  // between the last two failures
    bool stop;              // requested before the last failure
    ReadRetryAnswer answer;
    int requests;
  } cases[] = {
      {"no disc configured", false, true, "", "", 2, 0, false, kReadStop, 0},
      {"the caller may not ask", true, false, "", "/media/disc/", 2, 0, false, kReadStop, 0},
      {"60 seconds still ask, disc given", true, true, "", "/media/disc/", 2, 60, false, kReadAgain, 1},
      {"61 seconds give up", true, true, "", "/media/disc/", 2, 61, false, kReadGiveUp, 0},
      {"disc there, reads still fail", true, true, "/media/disc/", "/media/disc/", 2, 0, false, kReadStop, 0},
      {"request cancelled", true, true, "", "", 2, 0, false, kReadStop, 1},
      {"a stop", true, true, "", "/media/disc/", 2, 0, true, kReadStop, 0},
      {"failure 50 asks however late", true, true, "", "/media/disc/", 49, 500, false, kReadAgain, 1},
      {"failure 50 after a stop asks nothing", true, true, "", "/media/disc/", 49, 500, true, kReadStop, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Corvanta::Test::FakeClock clock;
    DiscBridge bridge;
    bridge.answer = c.supplied;
    Volumes volumes;
    volumes.mounted = c.mounted;
    SetBridge(&bridge);
    SetStartupService(&volumes);
    if (c.configured) InstallerProductData.Set("MacOS_InstallerData", "Disc 1:GAME_DISC:Setup.vrk");

    ReadRetryState state;
    bool reopen = false;
    InstallerStatus last = InstallerStatus::MakeError("read failed");
    EXPECT_EQ(ReadRetry(state, last, c.requestMedium, reopen), kReadAgain) << "the first failure is retried at once";
    EXPECT_EQ(ReadRetry(state, last, c.requestMedium, reopen), kReadAgain) << "the second starts the clock";
    state.attempts = c.seen;
    clock.AdvanceMs(uint64_t(c.secondsLater) * 1000);
    if (c.stop) GetInstallerEngine().Stop();
    EXPECT_EQ(ReadRetry(state, last, c.requestMedium, reopen), c.answer);
    EXPECT_EQ(bridge.requests, c.requests);
    EXPECT_EQ(reopen, c.answer == kReadAgain);

    GetInstallerEngine().Reset();
    InstallerProductData.ResetToDefaults();
    SetStartupService(nullptr);
    SetBridge(nullptr);
  }
}

}  // namespace
}  // namespace Corvanta::Installer
