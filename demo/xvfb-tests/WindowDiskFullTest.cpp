// A full disk during the install in the window: the error sheet says so, its OK, the rollback, and
// the program ends. The tests' build fills the install's disk alone
// (CORVANTA_TEST_INSTALL_DISK_FULL_AFTER) or every disk (CORVANTA_TEST_DISK_FULL_AFTER), the one
// of the installer's temporary data, where the pages unpack their pictures, too.
#include <X11/keysym.h>

#include "WindowInstall.h"

namespace {

using namespace Corvanta::Demo::XvfbTests;

class WindowDiskFull : public WindowInstall {
 protected:
  // The error sheet's sentence and messages (the trace's line before its sheet), then the sheet
  // itself, answered with its OK.
  std::vector<std::string> AnswerErrorSheet() {
    const std::vector<std::string> said = WaitFor("messages");
    const TracedSheet error = WaitForSheet("error");
    EXPECT_EQ(error.buttons.size(), 1u);  // OK alone: an error has nothing to choose
    Click(window_, error.Find("OK").place);
    WaitFor("sheet-end", "error");
    return said;
  }
  // Nothing of the run's temporary data stays once the program has ended.
  void ExpectNoTemporaryData() {
    for (const auto& entry : fs::recursive_directory_iterator(work_ / "tmp"))
      EXPECT_EQ(entry.path().filename().string().find("Corvanta Installer Temporary Data"), std::string::npos)
          << "left " << entry.path();
  }
};

// The install folder's disk fills up at the install's tenth write; it has 36 MB free, less than the
// 40 MiB that a run that failed asks for: the sheet lists the write that failed and the short
// space. OK leads to the failure page, whose Quit ends the program; nothing of the product stays.
TEST_F(WindowDiskFull, TheErrorSheetListsTheFailureAndAfterTheRollbackThePageQuits) {
  environment_ = {"CORVANTA_TEST_INSTALL_DISK_FULL_AFTER=10", "CORVANTA_TEST_FREE_SPACE=36000000"};
  const TracedPage options = OpenOptions();
  ASSERT_NE(window_, 0u);
  Click(window_, options.Find("begin_install"));
  AnswerLicence("I Agree");
  const std::vector<std::string> said = AnswerErrorSheet();
  ASSERT_GE(said.size(), 3u);
  EXPECT_EQ(said[1], "The installation did not succeed.");
  std::string messages;
  for (size_t i = 2; i < said.size(); ++i) messages += said[i] + "\n";
  EXPECT_NE(messages.find((Installed() / "").string()), std::string::npos) << messages;  // what failed, in the folder
  EXPECT_NE(messages.find("There is not enough disk space to run the installer of Gravok II Demo."), std::string::npos)
      << messages;

  const TracedPage failed = WaitForPage("InstallCompletePage.xml");
  for (const TracedWidget& widget : failed.widgets) EXPECT_NE(widget.type, "launch_app_and_quit") << "no game to play";
  Click(window_, failed.Find("exit_button", "Quit"));
  EXPECT_EQ(WaitForExit(), 1) << Output();
  EXPECT_NE(Output().find("the install failed"), std::string::npos) << Output();
  ExpectNothingInstalled();
  ExpectNoTemporaryData();
}

// Every disk full from the 40th write on, mid-install: the pages that the window loads on the way
// fail as well ("Sorry, the installer could not load its data"), each on a sheet of its own, and
// the completion page never comes. Once the last sheet has had its OK, Ctrl-W ends the failed run:
// while a sheet waits, and while the install runs, a quit is refused, so every sheet is answered.
TEST_F(WindowDiskFull, EveryDiskFullLeavesEachSheetToItsOKAndThenCtrlWEndsTheRun) {
  environment_ = {"CORVANTA_TEST_DISK_FULL_AFTER=40"};
  const TracedPage options = OpenOptions();
  ASSERT_NE(window_, 0u);
  Click(window_, options.Find("begin_install"));
  AnswerLicence("I Agree");
  // The Installing page's pictures may fail before the install does; the completion page's, after.
  bool installFailed = false, completionPageFailed = false;
  for (int sheets = 0; sheets < 6 && !completionPageFailed; ++sheets) {
    const std::vector<std::string> said = AnswerErrorSheet();
    ASSERT_GE(said.size(), 3u);
    if (said[1] == "The installation did not succeed.") {
      installFailed = true;
      EXPECT_NE(said[2].find((work_ / "Applications").string() + "/"), std::string::npos) << said[2];  // the install's
    } else {
      EXPECT_EQ(said[1], "Sorry, the installer could not load its data.");
      completionPageFailed = installFailed && said[2].find("InstallCompletePage.xml") != std::string::npos;
    }
  }
  EXPECT_TRUE(installFailed);
  ASSERT_TRUE(completionPageFailed);
  server_.Key(XK_w, true);
  EXPECT_EQ(WaitForExit(), 1) << Output();
  ExpectNothingInstalled();
  ExpectNoTemporaryData();
}

}  // namespace
