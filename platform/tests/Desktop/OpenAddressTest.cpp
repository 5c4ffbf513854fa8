// The system's opener with a stand-in xdg-open that records its arguments.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Corvanta/Platform/Desktop.h"
#include "Corvanta/Platform/Test/DesktopTesting.h"

namespace Corvanta::Platform {
namespace {

class PlatformOpenAddress : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/corvanta-open-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    Testing::UseDesktopProgramsFrom({folder_});
  }
  void TearDown() override {
    Testing::UseDesktopProgramsFrom({});
    // Zero brings back the default wait, so a shortened one does not reach the next test.
    Testing::SetOpenWaitMs(0);
    (void)system(("rm -rf '" + folder_ + "'").c_str());
  }

  // A stand-in xdg-open that writes its argument count and arguments, one a line, then runs tail.
  void StandIn(const std::string& tail) {
    std::string path = folder_ + "/xdg-open";
    std::ofstream script(path);
    // The argument count comes first because a line-by-line record alone could not tell one
    // argument holding a newline from two arguments.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << folder_ << "/arguments'\n" << tail << "\n";
    script.close();
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }

  std::string Recorded() {
    std::ifstream in(folder_ + "/arguments");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string folder_;
};

TEST_F(PlatformOpenAddress, TheAddressIsOneArgumentWithItsSpacesAndQuotes) {
  StandIn("exit 0");
  // The spaces, both kinds of quote and the semicolon would split the address or start a second
  // command if a shell parsed it. The expected count of 1 rules out splitting.
  const char* address = "file:///tmp/a b/it's \"here\"; rm -rf x.html";
  EXPECT_TRUE(OpenAddress(address));
  EXPECT_EQ(Recorded(), std::string("1\n") + address + "\n");
}

TEST_F(PlatformOpenAddress, TheExitStatusSaysWhetherItOpened) {
  struct Case {
    const char* name;
    const char* tail;
    bool opened;
  } cases[] = {
      {"exit 0", "exit 0", true},
      {"exit 1", "exit 1", false},
      {"still running after the wait", "sleep 1", true},
  };
  // The last case sleeps 1000 ms, well past this wait of 200 ms, so no exit status is known when
  // OpenAddress answers, and that counts as opened.
  Testing::SetOpenWaitMs(200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn(c.tail);
    EXPECT_EQ(OpenAddress("https://example.org/"), c.opened);
    EXPECT_EQ(Recorded(), "1\nhttps://example.org/\n");
  }
}

TEST_F(PlatformOpenAddress, NothingOpensWithoutXdgOpenOrAnAddress) {
  EXPECT_FALSE(OpenAddress("https://example.org/"));  // the folder has no xdg-open
  StandIn("exit 0");
  EXPECT_FALSE(OpenAddress(""));
  EXPECT_FALSE(OpenAddress(nullptr));
  EXPECT_EQ(Recorded(), "");
}

TEST_F(PlatformOpenAddress, AnInstalledOpenerTakesTheAddress) {
  StandIn("exit 0");
  std::string seen;
  Testing::SetAddressOpener([&](const std::string& address) {
    seen = address;
    return false;
  });
  EXPECT_FALSE(OpenAddress("mailto:someone@example.org"));
  // The opener holds a reference to the local seen and TearDown does not remove it, so it has to
  // go before this test returns.
  Testing::SetAddressOpener({});
  EXPECT_EQ(seen, "mailto:someone@example.org");
  EXPECT_EQ(Recorded(), "");  // xdg-open never ran
}

TEST(PlatformDesktopAddresses, OnlyWebAndMailAddressesMayBeOpenedForOutsideText) {
  // The upper-case scheme checks that letter case is ignored.
  for (const char* address : {"http://example.org/", "HTTPS://example.org/", "mailto:someone@example.org"}) {
    SCOPED_TRACE(address);
    EXPECT_TRUE(IsWebOrMailAddress(address));
  }
  // Two entries are near misses: "https:" has nothing after its colon, and "mailto" lacks the
  // colon.
  for (const char* address : {"file:///etc/passwd", "https:", "javascript:alert(1)", "ftp://example.org/",
                              "/tmp/x.desktop", "", "mailto"}) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(IsWebOrMailAddress(address));
  }
  EXPECT_FALSE(IsWebOrMailAddress(nullptr));
}

}  // namespace
}  // namespace Corvanta::Platform
