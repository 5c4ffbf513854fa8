// The system's folder chooser with a stand-in zenity that records its arguments, and the hook
// that replaces it.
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

using State = FolderChooser::State;

// Each test gets a fresh folder that serves both as the place programs are looked for and as the
// place the script leaves its record, so a test that never calls StandIn has no zenity to find.
class PlatformChooseFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/corvanta-chooser-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    Testing::UseDesktopProgramsFrom({folder_});
  }
  void TearDown() override {
    // Both hooks outlive a test, so they are put back here, where a failed ASSERT that left the
    // test body early still arrives.
    Testing::UseDesktopProgramsFrom({});
    Testing::SetFolderChooser({});
    (void)system(("rm -rf '" + folder_ + "'").c_str());
  }

  // A stand-in zenity that writes its arguments, one a line, then runs tail.
  void StandIn(const std::string& tail) {
    std::string path = folder_ + "/zenity";
    std::ofstream script(path);
    // The arguments are written before tail runs, so a tail that fails or kills the shell still
    // leaves a record. The quoted "$@" keeps an argument with spaces on one line.
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << folder_ << "/arguments'\n" << tail << "\n";
    script.close();
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }

  // Gives "" when the file is missing, which the tests read as zenity never having started.
  std::string Recorded() {
    std::ifstream in(folder_ + "/arguments");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Polls as a loop would, a few milliseconds apart, until the chooser has answered (within half a
  // minute: a busy machine may start the stand-in late).
  static State PollUntilAnswered(FolderChooser& chooser, int32_t* openPolls = nullptr) {
    // 6000 polls with pauses of 5 ms make the half minute. Running out returns kOpen, so the
    // caller's comparison fails instead of the test hanging.
    for (int32_t polls = 0; polls < 6000; ++polls) {
      State state = chooser.Poll();
      if (state != State::kOpen) return state;
      if (openPolls) ++*openPolls;
      timespec pause{0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    return State::kOpen;
  }

  std::string folder_;
};

TEST_F(PlatformChooseFolder, ZenityIsAskedForAFolderInTheStartFolderAndItsAnswerRead) {
  // The sleep spans many 5 ms pauses, so some polls find the chooser open. The printed newline is
  // not part of the folder expected below.
  StandIn("sleep 0.2; printf '%s\\n' '/home/u/My Games'");
  ASSERT_TRUE(HasFolderChooser());
  std::unique_ptr<FolderChooser> chooser = ChooseFolder("/home/u/Games", "Choose");
  ASSERT_NE(chooser, nullptr);
  int32_t openPolls = 0;
  EXPECT_EQ(PollUntilAnswered(*chooser, &openPolls), State::kChosen);
  EXPECT_GT(openPolls, 0);  // the loop went on while the user chose
  EXPECT_EQ(chooser->Folder(), "/home/u/My Games");
  EXPECT_EQ(chooser->Poll(), State::kChosen);
  // The start folder was passed without a final slash and is expected with one.
  EXPECT_EQ(Recorded(), "--file-selection\n--directory\n--title=Choose\n--filename=/home/u/Games/\n");
}

TEST_F(PlatformChooseFolder, ACloseOrAFailureOfZenityChoosesNothing) {
  struct Case {
    const char* name;
    const char* tail;
  } cases[] = {
      {"the user cancels", "exit 1"},
      {"zenity fails", "echo /somewhere; exit 5"},
      {"an empty answer", "exit 0"},
      {"killed", "kill -9 $$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn(c.tail);
    std::unique_ptr<FolderChooser> chooser = ChooseFolder("/tmp", nullptr);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(PollUntilAnswered(*chooser), State::kCancelled);
    EXPECT_EQ(chooser->Folder(), "");
  }
}

TEST_F(PlatformChooseFolder, AChooserClosedByItsOwnerEnds) {
  // With exec, sleep takes over the shell's process, so the pid written is that of the very
  // process the chooser has to end.
  StandIn("echo $$ > '" + folder_ + "/pid'; exec sleep 30");
  std::unique_ptr<FolderChooser> chooser = ChooseFolder("/tmp", nullptr);
  ASSERT_NE(chooser, nullptr);
  std::string pid;
  // The file may exist before the pid is in it, so an empty read is tried again.
  for (int32_t tries = 0; tries < 6000 && pid.empty(); ++tries) {
    std::ifstream in(folder_ + "/pid");
    in >> pid;
    if (pid.empty()) {
      timespec pause{0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  ASSERT_FALSE(pid.empty());
  EXPECT_EQ(chooser->Poll(), State::kOpen);
  // An ended process keeps its /proc entry until its parent waits for it, so the destructor must
  // have done both by the time it returns.
  chooser.reset();
  EXPECT_NE(access(("/proc/" + pid).c_str(), F_OK), 0);  // ended and reaped
}

TEST_F(PlatformChooseFolder, WithoutZenityThereIsNoChooser) {
  EXPECT_FALSE(HasFolderChooser());
  EXPECT_EQ(ChooseFolder("/tmp", "Choose"), nullptr);
}

TEST_F(PlatformChooseFolder, AnInstalledChooserTakesTheRequest) {
  // A working zenity is in place, so the empty record at the end shows that the hook bypassed it.
  StandIn("exit 0");
  std::string start, title;
  Testing::SetFolderChooser([&](const std::string& s, const std::string& t) -> std::unique_ptr<FolderChooser> {
    start = s;
    title = t;
    // Two open polls count 2 down to 0, and the third gives the answer.
    return std::make_unique<Testing::FakeFolderChooser>(2, State::kChosen, "/games");
  });
  std::unique_ptr<FolderChooser> chooser = ChooseFolder("/opt", "Pick");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->Poll(), State::kOpen);
  EXPECT_EQ(chooser->Poll(), State::kOpen);
  EXPECT_EQ(chooser->Poll(), State::kChosen);
  EXPECT_EQ(chooser->Folder(), "/games");
  EXPECT_EQ(start, "/opt");
  EXPECT_EQ(title, "Pick");
  EXPECT_EQ(Recorded(), "");  // zenity never ran
}

}  // namespace
}  // namespace Corvanta::Platform
