// The demo installed in its window end to end: the user's clicks on the pages and on the window's
// licence, folder and progress sheets, by the rectangles of the window's trace.
#include <X11/keysym.h>

#include "WindowInstall.h"

namespace {

using namespace Corvanta::Demo::XvfbTests;

// The options chosen on the page (the soundtrack switched off, the tutorial left out), the folder
// sheet's OK and the licence agreed: the install, its completion page and Quit.
TEST_F(WindowInstall, AFreshInstallThroughThePagesAndTheSheetsInstallsTheChosenOptions) {
  TracedPage options = OpenOptions();
  ASSERT_NE(window_, 0u);
  Click(window_, options.Find("check_box", "Install the soundtrack"));
  std::vector<std::string> selected = WaitFor("selected");
  ASSERT_EQ(selected.size(), 3u);
  EXPECT_EQ(selected[2], "0");  // on when the page is first shown
  Click(window_, options.Find("radio_button", "Without the tutorial"));
  selected = WaitFor("selected");
  ASSERT_EQ(selected.size(), 3u);
  EXPECT_EQ(ParseWidget(selected[1]).label, "Without the tutorial");
  EXPECT_EQ(selected[2], "1");

  Click(window_, options.Find("choose_folder"));
  const TracedSheet folder = WaitForSheet("folder", [](const TracedSheet& sheet) {
    for (const TracedSheet::Button& button : sheet.buttons)
      if (button.place.label == "OK" && button.enabled) return true;
    return false;
  });
  Click(window_, folder.Find("OK").place);
  WaitFor("sheet-end", "folder");

  Click(window_, options.Find("begin_install"));
  AnswerLicence("I Agree");
  QuitFromCompletionPage();

  ExpectTheGameInstalled();
  const fs::path installed = Installed();
  EXPECT_FALSE(fs::exists(installed / "Audio" / "Theme.wav"));  // the soundtrack switched off
  EXPECT_EQ(ReadText(installed / "Crew Notes").size(), 64u);    // the rest of the extras
  const fs::path archive = installed / "Data" / "Gravok.vrk";
  bool found = true;
  (void)ReadEntry(archive, "Data\\Tutorial.dat", &found);
  EXPECT_FALSE(found) << "the tutorial was left out";
  EXPECT_TRUE(ReadEntry(archive, "Data\\Maps.dat", &found) == P::Maps());
  EXPECT_TRUE(found);
}

// The licence declined: nothing is installed, and the page takes commands again.
TEST_F(WindowInstall, ADeclinedLicenceInstallsNothingAndThePageGoesOn) {
  const TracedPage options = OpenOptions();
  ASSERT_NE(window_, 0u);
  Click(window_, options.Find("begin_install"));
  AnswerLicence("I Disagree");
  Click(window_, options.Find("page_link", "Back"));
  const std::vector<std::string> command = WaitFor("command");
  ASSERT_GE(command.size(), 2u);
  EXPECT_EQ(ParseWidget(command[1]).label, "Back");
  WaitForPage("MainPage.xml");
  server_.Key(XK_Escape);
  EXPECT_EQ(WaitForExit(), 2) << Output();  // no install was asked for
  ExpectNothingInstalled();
}

// The product data of the progress-sheet route: the progress sheet over the page, its title with
// the percent, gone at the end; the completion page's Quit ends the run.
TEST_F(WindowInstall, TheProgressSheetShowsThePercentInItsTitleAndGoesAtTheEnd) {
  const TracedPage options = OpenOptions({std::string("--externalproductdataxml=") + CORVANTA_DEMO_PROGRESS_SHEET_PRODUCT_DATA});
  ASSERT_NE(window_, 0u);
  Click(window_, options.Find("begin_install"));
  AnswerLicence("I Agree");
  const TracedSheet progress = WaitForSheet("progress");
  EXPECT_NO_FATAL_FAILURE(progress.Find("Stop"));
  const std::vector<std::string> title = WaitForLine(
      [](const std::vector<std::string>& fields) {
        return fields.size() == 2 && fields[0] == "progress" && fields[1].rfind("100% - ", 0) == 0;
      },
      "the progress sheet at 100%");
  ASSERT_EQ(title.size(), 2u);
  EXPECT_NE(title[1].find("Gravok II Demo"), std::string::npos) << title[1];  // the window's title
  WaitFor("sheet-end", "progress");
  QuitFromCompletionPage();
  ExpectTheGameInstalled();
}

}  // namespace
