// A cancel during the install in the window: the page's stop button, its question, Stop, and the
// rollback. The tests' build holds each of the install's writes (CORVANTA_TEST_WRITE_DELAY_MS) until
// the stop, so the install is still running whatever the machine's load when the clicks arrive.
#include <algorithm>
#include <chrono>
#include <thread>

#include "WindowInstall.h"

namespace {

using namespace Corvanta::Demo::XvfbTests;

class WindowCancel : public WindowInstall {
 protected:
  // Every path under the offered folder, relative to it.
  std::vector<std::string> Tree() const {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(work_ / "Applications"))
      paths.push_back(entry.path().lexically_relative(work_ / "Applications").string());
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // Waits until the install has staged an object of the product under a temporary name.
  bool WaitForStaging() const {
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const std::string& path : Tree())
        if (path.size() > 5 && path.compare(path.size() - 5, 5, ".temp") == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

// A file of the user's in the install folder before the install; the page's Cancel while the
// install has staged files, the question ("Cancel the installation?"), Stop: the rollback leaves
// nothing of the product, the user's file as it was, and the failure page, whose Quit ends the run.
TEST_F(WindowCancel, StopDuringTheInstallRollsBackAndKeepsTheUsersFile) {
  fs::create_directories(Installed());
  const std::string notes = "the user's notes, which no install may touch\n";
  { std::ofstream(Installed() / "My Notes.txt") << notes; }
  environment_ = {"CORVANTA_TEST_WRITE_DELAY_MS=5000"};
  const TracedPage options = OpenOptions();
  ASSERT_NE(window_, 0u);
  Click(window_, options.Find("begin_install"));
  AnswerLicence("I Agree");
  const TracedPage installing = WaitForPage("Installing.xml");
  ASSERT_TRUE(WaitForStaging()) << "nothing staged in the install folder";

  Click(window_, installing.Find("cancel_install", "Cancel"));
  const std::vector<std::string> said = WaitFor("messages");
  EXPECT_EQ(said, (std::vector<std::string>{"messages", "Cancel the installation?",
                                            "The files installed so far will be removed."}));
  const TracedSheet question = WaitForSheet("error");
  ASSERT_EQ(question.buttons.size(), 2u);
  EXPECT_EQ(question.Find("Go on").place.label, "Go on");
  Click(window_, question.Find("Stop").place);
  WaitFor("sheet-end", "error");

  // The demo's completion page without its game: the install did not finish.
  const TracedPage stopped = WaitForPage("InstallCompletePage.xml");
  for (const TracedWidget& widget : stopped.widgets) EXPECT_NE(widget.type, "launch_app_and_quit") << "no game to play";
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Gravok II Demo", "Gravok II Demo/My Notes.txt"}));
  EXPECT_EQ(ReadText(Installed() / "My Notes.txt"), notes);
  Click(window_, stopped.Find("exit_button", "Quit"));
  EXPECT_EQ(WaitForExit(), 2) << Output();
  EXPECT_NE(Output().find("the install was stopped"), std::string::npos) << Output();
  EXPECT_EQ(Tree(), (std::vector<std::string>{"Gravok II Demo", "Gravok II Demo/My Notes.txt"}));
}

}  // namespace
