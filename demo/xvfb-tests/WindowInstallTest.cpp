// The demo installed in its window end to end: the user's clicks on the pages and on the window's
// licence, folder and progress sheets, by the rectangles of the window's trace.
//
// On the way, the picture of every page and every sheet is compared with its reference image in
// reference/ beside this file, each channel within 1, as WindowPages compares the pages shown alone
// (whose references the pages' first frames share). The pictures are the program's own, written as
// the window presents them: a page's first frame, or last when it goes, under the frame clock, and
// a sheet as it was drawn when its trace line was written; a modal sheet is also grabbed from the
// window. What changes with the install's timing, the test's temporary folder or the disk's free
// space is left out of the comparison. demo/tests/rewrite-references rewrites the references.
#include <X11/keysym.h>

#include "WindowInstall.h"

namespace {

using namespace Corvanta::Demo::XvfbTests;

// The regions left out of the comparisons, as top, left, bottom, right.
// The progress page: its installing text (busy until the first progress), and its progress text,
// bar and percent. Its Cancel button, hidden once the install passes the point of no return, is
// left out by the trace's rectangle.
const Draw::RectI kInstallingText = {66, 120, 92, 420};
const Draw::RectI kProgress = {404, 110, 468, 770};
// The completion page's trailer, whose frames follow the audio clock.
const Draw::RectI kTrailer = {200, 440, 440, 760};
// The folder sheet, in its own coordinates: the test's temporary folder in the tree and in the
// field, and the disk's free space.
const std::vector<Draw::RectI> kFolderSheetVarying = {{112, 96, 134, 530}, {190, 22, 212, 518}, {238, 150, 258, 530}};

// The options chosen on the page (the soundtrack switched off, the tutorial left out), the folder
// sheet's OK and the licence agreed: the install, its completion page and Quit. Each page and sheet
// matches its reference.
TEST_F(WindowInstall, AFreshInstallThroughThePagesAndTheSheetsInstallsTheChosenOptions) {
  TracedPage options = OpenOptions();
  ASSERT_NE(window_, 0u);
  ExpectOpeningPagesMatch(options);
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
  std::string picture;
  const TracedSheet folder = PicturedSheet("folder", &picture, [](const TracedSheet& sheet) {
    for (const TracedSheet::Button& button : sheet.buttons)
      if (button.place.label == "OK" && button.enabled) return true;
    return false;
  });
  EXPECT_TRUE(WindowShowsSheet(folder, picture)) << "the window never showed the folder sheet's picture";
  ExpectPictureMatches(picture, "FolderSheet", kFolderSheetVarying);
  Click(window_, folder.Find("OK").place);
  WaitFor("sheet-end", "folder");

  // The page composed with the pointer on the panel alone, once it is seen to follow the pointer
  // (Back lit, then plain): no widget keeps a face that the clicks before gave it, whatever frames
  // came between them and the sheet.
  const Picture first = ReadPicture(ShownPicture("InstallerInfo.xml"));
  const TracedWidget back = options.Find("page_link", "Back"), panel = options.Find("panel");
  server_.MoveTo(window_, (back.left + back.right) / 2, (back.top + back.bottom) / 2);
  ASSERT_TRUE(WindowComesToShow(first, back, false)) << "Back was never lit under the pointer";
  server_.MoveTo(window_, (panel.left + panel.right) / 2, panel.bottom - 20);  // below the radio buttons
  ASSERT_TRUE(WindowComesToShow(first, back, true)) << "Back stayed lit";

  // The demo's licence fits its view: agreeing is possible at once, and the wheel has nothing to
  // scroll (the sheet's own tests scroll a longer one to its end).
  Click(window_, options.Find("begin_install"));
  const TracedSheet licence = PicturedSheet("licence", &picture, [](const TracedSheet& sheet) {
    return sheet.buttons.size() == 2 && sheet.buttons[0].enabled && sheet.buttons[1].enabled;
  });
  EXPECT_TRUE(WindowShowsSheet(licence, picture)) << "the window never showed the licence sheet's picture";
  ExpectPictureMatches(picture, "LicenceSheet");
  Click(window_, licence.Find("I Agree").place);
  WaitFor("sheet-end", "licence");

  // The options page as it goes, with the choices; the Install button just clicked shows its
  // pressed, lit or plain face by the frames that came between the click and the sheet.
  const std::vector<std::string> left = WaitFor("shot", "left");
  ASSERT_EQ(left.size(), 3u);
  EXPECT_NE(left[2].find("InstallerInfo.xml"), std::string::npos) << left[2];
  ExpectPictureMatches(left[2], "InstallerInfo-Chosen", {RectOf(options.Find("begin_install"))});

  const TracedPage installing = WaitForPage("Installing.xml");
  ExpectPictureMatches(ShownPicture("Installing.xml"), "Installing",
                       {kInstallingText, kProgress, RectOf(installing.Find("cancel_install"))});
  QuitFromCompletionPage();
  ExpectPictureMatches(ShownPicture("InstallCompletePage.xml"), "InstallCompletePage-Installed", {kTrailer});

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

// The options page's panel under the pointer: a panel takes the picture of its mouse state, so the
// page gives it one for each, or the panel would go while the pointer is over it. The check box lit
// by the pointer shows that the page follows it; once the pointer lies on the panel alone, the
// window shows the panel as the first frame did.
TEST_F(WindowInstall, TheOptionsPanelStaysUnderThePointer) {
  const TracedPage options = OpenOptions();
  ASSERT_NE(window_, 0u);
  const Picture first = ReadPicture(ShownPicture("InstallerInfo.xml"));
  ASSERT_FALSE(first.pixels.empty());
  const TracedWidget panel = options.Find("panel"), box = options.Find("check_box");
  server_.MoveTo(window_, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
  ASSERT_TRUE(WindowComesToShow(first, box, false)) << "the check box was never lit under the pointer";
  server_.MoveTo(window_, (panel.left + panel.right) / 2, panel.bottom - 20);  // below the radio buttons
  EXPECT_TRUE(WindowComesToShow(first, panel, true)) << "the panel did not stay under the pointer";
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
  ExpectOpeningPagesMatch(options);
  Click(window_, options.Find("begin_install"));
  AnswerLicence("I Agree");
  // The sheet as it comes up, before the first progress (it moves on at once: no grab would catch
  // it in one state).
  std::string picture;
  const TracedSheet progress = PicturedSheet("progress", &picture);
  EXPECT_NO_FATAL_FAILURE(progress.Find("Stop"));
  ExpectPictureMatches(picture, "ProgressSheet");
  const std::vector<std::string> title = WaitForLine(
      [](const std::vector<std::string>& fields) {
        return fields.size() == 2 && fields[0] == "progress" && fields[1].rfind("100% - ", 0) == 0;
      },
      "the progress sheet at 100%");
  ASSERT_EQ(title.size(), 2u);
  EXPECT_NE(title[1].find("Gravok II Demo"), std::string::npos) << title[1];  // the window's title
  WaitFor("sheet-end", "progress");
  QuitFromCompletionPage();
  ExpectPictureMatches(ShownPicture("InstallCompletePage.xml"), "InstallCompletePage-Installed", {kTrailer});
  ExpectTheGameInstalled();
}

}  // namespace
