// The desktop notice with a stand-in notify-send that records its arguments.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Corvanta/Platform/Desktop.h"
#include "Corvanta/Platform/Test/DesktopTesting.h"

namespace Corvanta::Platform {
namespace {

class PlatformNotify : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/corvanta-notify-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    Testing::UseDesktopProgramsFrom({folder_});
  }
  void TearDown() override {
    Testing::UseDesktopProgramsFrom({});
    (void)system(("rm -rf '" + folder_ + "'").c_str());
  }

  // A stand-in notify-send that writes its argument count and arguments, one a line, under a
  // temporary name renamed into place: the notice is not waited for.
  void StandIn() {
    std::string path = folder_ + "/notify-send";
    std::ofstream script(path);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << folder_ << "/arguments.part'\nmv '" << folder_
           << "/arguments.part' '" << folder_ << "/arguments'\n";
    script.close();
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }

  // What the stand-in wrote, once it has (within half a minute: a busy machine may start it late).
  std::string Recorded() {
    for (int i = 0; i < 3000 && access((folder_ + "/arguments").c_str(), F_OK) != 0; ++i) {
      timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    std::ifstream in(folder_ + "/arguments");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string folder_;
};

TEST_F(PlatformNotify, TheTitleAndTheMessageAreArgumentsAsTheyStand) {
  struct Case {
    const char* name;
    const char* icon;
    const char* expected;
  } cases[] = {
      {"without an icon", nullptr, "3\n--\n-\"Gravok\" d'été\nInstallation réussie; $(rm x) \"ok\"\n"},
      {"with an icon", "/opt/Game Installer.app/Contents/Resources/Icon.png",
       "4\n--icon=/opt/Game Installer.app/Contents/Resources/Icon.png\n--\n-\"Gravok\" d'été\n"
       "Installation réussie; $(rm x) \"ok\"\n"},
  };
  StandIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)unlink((folder_ + "/arguments").c_str());
    EXPECT_TRUE(Notify("-\"Gravok\" d'été", "Installation réussie; $(rm x) \"ok\"", c.icon));
    EXPECT_EQ(Recorded(), c.expected);
  }
}

TEST_F(PlatformNotify, WithoutNotifySendNothingIsShown) {
  EXPECT_FALSE(Notify("Gravok II", "Done", nullptr));  // the folder has no notify-send
}

TEST_F(PlatformNotify, AnInstalledNotifierTakesTheArguments) {
  StandIn();
  std::vector<std::string> seen;
  Testing::SetNotifier([&](const std::vector<std::string>& arguments) {
    seen = arguments;
    return true;
  });
  EXPECT_TRUE(Notify("Gravok II", "Done", ""));
  Testing::SetNotifier({});
  EXPECT_EQ(seen, (std::vector<std::string>{"--", "Gravok II", "Done"}));
  EXPECT_EQ(access((folder_ + "/arguments").c_str(), F_OK), -1);  // notify-send never ran
}

}  // namespace
}  // namespace Corvanta::Platform
