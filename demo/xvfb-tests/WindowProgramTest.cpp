// The installer program in its window, on an X server of each test's own, through the tests' build
// corvanta-installer-ui: every step waits for the line of the window's trace that it causes, and
// clicks by the rectangles the trace reports. A test fails, never skips, when Xvfb cannot start.
#include "ProgramWindow.h"

#include <X11/keysym.h>

#include <algorithm>

namespace {

using namespace Corvanta::Demo::XvfbTests;

// The pixels inside the widget's rectangle differ between two grabs of a picture's size.
bool DiffersInside(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Picture& like,
                   const TracedWidget& widget) {
  if (a.size() != b.size() || a.size() != like.pixels.size()) return false;
  for (int32_t y = std::max(widget.top, 0); y < std::min(widget.bottom, like.height); ++y)
    for (int32_t x = std::max(widget.left, 0); x < std::min(widget.right, like.width); ++x)
      if (a[size_t(y) * size_t(like.width) + size_t(x)] != b[size_t(y) * size_t(like.width) + size_t(x)]) return true;
  return false;
}

TEST_F(WindowProgram, TheWindowHasThePagesSizeAndTitleShowsThePictureWrittenAndQuitsOnEscape) {
  Start({}, kProduct);
  EXPECT_EQ(WaitFor("choice"), (std::vector<std::string>{"choice", "window"}));
  const Picture shown = Shot("shown");
  const TracedPage page = WaitForPage("InstallerPage.xml");
  ASSERT_FALSE(page.widgets.empty());
  const unsigned long window = Window("Welcome to Gravok II Demo");
  ASSERT_NE(window, 0u);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(server_.WindowSize(window, &width, &height));
  EXPECT_EQ(width, shown.width);
  EXPECT_EQ(height, shown.height);
  EXPECT_TRUE(WaitForPixels(window, shown, [&](const std::vector<uint32_t>& grabbed) { return grabbed == shown.pixels; }))
      << "the window never showed the picture the program wrote";

  server_.Key(XK_Escape);  // the page's exit button answers Escape
  const std::vector<std::string> command = WaitFor("command");
  ASSERT_GE(command.size(), 2u);
  EXPECT_EQ(ParseWidget(command[1]).type, "exit_button");
  EXPECT_EQ(WaitForExit(), 2) << Output();  // a window closed without an install request
  EXPECT_NE(Output().find("showing the installer in a window"), std::string::npos) << Output();
}

TEST_F(WindowProgram, ACheckBoxTogglesAndAPageLinkShowsItsPage) {
  Start({}, kUiProduct);
  const TracedPage page = WaitForPage("InstallerPage.xml");
  const unsigned long window = Window("Window test");
  ASSERT_NE(window, 0u);
  const TracedWidget link = page.Find("page_link", "Next page");
  const TracedWidget box = page.Find("check_box", "Extras");
  for (const char* selected : {"1", "0"}) {
    SCOPED_TRACE(selected);
    Click(window, box);
    const std::vector<std::string> line = WaitFor("selected");
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(ParseWidget(line[1]).label, "Extras");
    EXPECT_EQ(line[2], selected);
  }

  Click(window, link);
  const std::vector<std::string> command = WaitFor("command");
  ASSERT_GE(command.size(), 2u);
  EXPECT_EQ(ParseWidget(command[1]).type, "page_link");
  EXPECT_FALSE(WaitFor("shot", "left").empty());  // the first page's last picture
  const TracedPage next = WaitForPage("InstallCompletePage.xml");
  EXPECT_EQ(next.Find("exit_button").label, "Quit");
  server_.Key(XK_Escape);
  EXPECT_EQ(WaitForExit(), 2) << Output();
}

TEST_F(WindowProgram, HoverLightsALinkAndTextTypedIntoAnEntryReachesItsSymbol) {
  Start({}, kUiProduct);
  const Picture shown = Shot("shown");
  const TracedPage page = WaitForPage("InstallerPage.xml");
  const unsigned long window = Window("Window test");
  ASSERT_NE(window, 0u);
  server_.MoveTo(window, -20, -20);  // off the page: nothing hovered
  ASSERT_TRUE(WaitForPixels(window, shown, [&](const std::vector<uint32_t>& grabbed) { return grabbed == shown.pixels; }));
  const TracedWidget link = page.Find("page_link", "Next page");
  server_.MoveTo(window, (link.left + link.right) / 2, (link.top + link.bottom) / 2);
  EXPECT_TRUE(WaitForPixels(window, shown, [&](const std::vector<uint32_t>& grabbed) {
    return DiffersInside(grabbed, shown.pixels, shown, link);
  })) << "hovering the link changed nothing";

  Click(window, page.Find("text_entry"));
  for (unsigned long key : {XK_z, XK_e, XK_d}) server_.Key(key);
  // The page keeps no command of its own for the keys: the link's click stores the entry.
  Click(window, link);
  const std::vector<std::string> symbol = WaitFor("symbol");
  ASSERT_EQ(symbol.size(), 3u);
  EXPECT_EQ(symbol[1], "PlayerName");
  EXPECT_EQ(symbol[2], "zed");
  WaitForPage("InstallCompletePage.xml");
  server_.Key(XK_Escape);
  EXPECT_EQ(WaitForExit(), 2) << Output();
}

// Ctrl-C keeps the headless rule: without an install it quits.
TEST_F(WindowProgram, CtrlCQuitsAWindowWithoutAnInstall) {
  Start({}, kProduct);
  WaitForPage("InstallerPage.xml");
  ASSERT_EQ(::kill(pid_, SIGINT), 0);
  EXPECT_EQ(WaitForExit(), 2) << Output();
  EXPECT_NE(Output().find("nothing was installed"), std::string::npos) << Output();
}

TEST_F(WindowProgram, WithoutADisplayTheProgramRunsHeadlessAndInstalls) {
  const fs::path destination = work_ / "Games" / "Gravok II Demo";
  environment_ = {"CORVANTA_ACCEPT_LICENCE=1"};  // the headless run's licence
  Start({"--destination=" + destination.string()}, kProduct, true);
  EXPECT_EQ(WaitFor("choice"), (std::vector<std::string>{"choice", "headless"}));
  EXPECT_EQ(WaitForExit(), 0) << Output();
  EXPECT_EQ(ReadText(destination / "ReadMe.txt"), ReadText(kSource + "/payload/ReadMe.txt"));
  EXPECT_EQ(ReadText(Trace()), "choice\theadless\n");  // no page is shown
}

// The user answers the window's sheets: the licence agreed once its agree button is enabled, the
// offered folder taken. What the window installs is what a headless run installs.
TEST_F(WindowProgram, AClickThroughOfTheDemoInstallsIt) {
  const fs::path headless = work_ / "Headless" / "Gravok II Demo";
  environment_ = {"CORVANTA_ACCEPT_LICENCE=1"};  // the headless run's licence
  Start({"--destination=" + headless.string()}, kProduct, true);
  ASSERT_EQ(WaitForExit(), 0) << Output();
  environment_.clear();
  // A fresh machine again: no earlier install for the window's run to offer.
  for (const char* folder : {"home", "shared"}) {
    fs::remove_all(work_ / folder);
    fs::create_directories(work_ / folder);
  }

  Start({}, kProduct);
  const TracedPage main = WaitForPage("InstallerPage.xml");
  const unsigned long window = Window("Welcome to Gravok II Demo");
  ASSERT_NE(window, 0u);
  Click(window, main.Find("page_link", "Continue"));
  const TracedPage options = WaitForPage("InstallerInfo.xml");
  Click(window, options.Find("begin_install", "Install"));
  const TracedSheet licence = WaitForSheet("licence", [](const TracedSheet& sheet) {
    return sheet.buttons.size() == 2 && sheet.buttons[1].enabled;
  });
  Click(window, licence.Find("I Agree").place);
  WaitFor("sheet-end", "licence");
  // The progress in the page: its bars and texts when it is left are not those it showed first.
  const Picture started = Shot("shown");
  EXPECT_EQ(WaitForPage("Installing.xml").Find("cancel_install").label, "Cancel");
  const Picture ended = Shot("left");
  EXPECT_EQ(ended.pixels.size(), started.pixels.size());
  EXPECT_FALSE(ended.pixels == started.pixels);
  const TracedPage complete = WaitForPage("InstallCompletePage.xml");
  Click(window, complete.Find("exit_button", "Quit"));
  EXPECT_EQ(WaitForExit(), 0) << Output();
  EXPECT_NE(Output().find("the install succeeded"), std::string::npos) << Output();

  const fs::path installed = work_ / "Applications" / "Gravok II Demo";
  ASSERT_TRUE(fs::exists(installed / "ReadMe.txt"));
  ExpectTheDemosFiles(installed);
  // Every other file as the headless run made it, but the log, which records its run, the
  // uninstall record, which names its folder, and the archive, whose header records when it was
  // written.
  std::map<std::string, std::string> windowFiles, headlessFiles;
  for (auto [root, files] : {std::pair{installed, &windowFiles}, std::pair{headless, &headlessFiles}})
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (const std::string name = fs::relative(entry.path(), root).string();
          entry.is_regular_file() && entry.path().extension() != ".html" && entry.path().extension() != ".vrk" &&
          name.rfind("Uninstall/", 0) != 0)
        (*files)[name] = ReadText(entry.path());
  EXPECT_GE(windowFiles.size(), 6u);
  std::string differences;
  for (const auto& [name, bytes] : windowFiles)
    if (!headlessFiles.count(name) || headlessFiles.at(name) != bytes) differences += name + ", ";
  for (const auto& [name, bytes] : headlessFiles)
    if (!windowFiles.count(name)) differences += name + " (missing), ";
  EXPECT_EQ(differences, "");
}

}  // namespace
