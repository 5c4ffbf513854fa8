// The licence, folder and progress sheets in the SDL window on an X server of the test's own,
// over a demo page (its reference picture): clicked and typed into through XTest at the buttons'
// rectangles of the UI trace, and the window's pixels compared with each sheet's reference image
// (the texts' boxes left out: glyphs change between FreeType versions). A test fails, never skips,
// when the server does not start.
//
// The references are rewritten on purpose with demo/tests/rewrite-references BUILD
// '^WindowFolderSheetsXvfb\.' frontend/window/xvfb-tests/reference.
#include <X11/keysym.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/FolderSheet.h"
#include "Corvanta/Frontend/Window/LicenceSheet.h"
#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
#include "Corvanta/Frontend/Window/WindowView.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Desktop.h"
#include "Corvanta/Platform/Draw/Test/ReferenceImage.h"
#include "Corvanta/Platform/Test/DesktopTesting.h"
#include "Corvanta/Platform/Window/SdlBackend.h"
#include "Corvanta/Platform/Window/Test/XvfbServer.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Window {
namespace {

namespace DrawTest = Platform::Draw::Test;
using Platform::Draw::Frame;
using Platform::Window::Event;

constexpr const char* kTitle = "Corvanta sheets test";
constexpr Vector2I kWindowSize{800, 600};

// The sheets answer through plain functions, which hold no state of their own, so the answers land
// in these vectors. A vector also shows an answer given twice or not at all, which a single value
// would hide.
std::vector<int32_t> licenceAnswers;
void RecordLicence(int32_t button) { licenceAnswers.push_back(button); }
std::vector<std::string> folderAnswers;
void RecordFolder(const char* folder, const char*, bool) { folderAnswers.push_back(folder ? folder : "(none)"); }

// Puts a real window with a demo page on a private X server and lets a timer play the user. A test
// makes its sheet, hands its steps to Script, then enters the loop that fires the timer: a modal
// sheet's Show, or the loop's own Run. Input goes out through the server and comes back as window
// events, so its effect is seen only at a later step.
class WindowFolderSheetsXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vectors outlive a test, so what an earlier one recorded has to go first.
    licenceAnswers.clear();
    folderAnswers.clear();
    Platform::Testing::UseDesktopProgramsFrom({programs.Path()});  // no zenity: the path is typed
    Installer::InstallerProductData.Set("DisplayProductName", "Gravok II Demo");
    Installer::InstallerLocalization.Set("ScrollToEnd", "Please read the agreement to its end.");
    Installer::InstallerLocalization.Set("ConfirmAgreement", "Do you accept the agreement?");
    Installer::InstallerLocalization.Set("PreparingToInstall", "Preparing to install...");
    Installer::InstallerLocalization.Set("Win32_PleaseChooseDirectory", "Please choose a folder.");
    Installer::InstallerLocalization.Set("Win32_InvalidDirectory", "The folder's name is not valid.");
    // The ampersand is no part of the title the trace gives: the folder test finds this button as
    // "OK".
    Installer::InstallerLocalization.Set("OK", "&OK");
    Installer::InstallerLocalization.Set("Cancel", "Cancel");
    Installer::InstallerLocalization.Set("Stop", "Stop");
    Installer::InstallerLocalization.Set("MacOS_InstallationSize", "Installation size:");
    Installer::InstallerLocalization.Set("MacOS_AvailableDiskSpace", "Available disk space:");

    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    backend = Platform::Window::MakeSdlBackend();
    ASSERT_TRUE(backend->Create(kTitle, &error)) << error;
    loop = std::make_unique<RunLoop>(*backend);
    view = std::make_unique<WindowView>(*backend);
    view->SetWindowSize(kWindowSize);
    bool exposed = false;
    // Waits up to about ten seconds (200 waits of 50 ms) until the window has been both exposed
    // and given the input focus. Without the focus, the keys a script sends would not reach it.
    for (int i = 0; i < 200 && !(exposed && backend->HasInputFocus()); ++i) {
      Event event;
      if (backend->WaitEvent(50, &event) && event.kind == Event::kExposed) exposed = true;
    }
    window = server.FindWindow(kTitle);
    ASSERT_NE(window, 0u);
    Frame page;
    ASSERT_TRUE(DrawTest::ReadPng(CORVANTA_DEMO_MAIN_PAGE, &page, &error)) << error;
    ASSERT_EQ(page.Width(), kWindowSize.x);
    // One copy takes all the rows, which works only while both frames have the same width: hence
    // the check before it.
    std::copy(page.Row(0), page.Row(0) + size_t(page.Width()) * size_t(page.Height()), view->GetFrame().Row(0));
    view->Present(view->GetFrame().Bounds());
    layer = std::make_unique<SheetLayer>(*loop, *backend, *view);
    // There is no live page behind the sheets, so whether the layer used the event does not
    // matter.
    loop->SetEventHandler([this](const Event& event) { (void)layer->HandleEvent(event); });
  }
  // The stop request, the product data and the strings belong to the whole process; left as they
  // are, they would leak into the next test. The progress test in particular ends with a stop
  // requested.
  void TearDown() override {
    Platform::Testing::UseDesktopProgramsFrom({});
    Installer::GetInstallerEngine().ClearStopRequest();
    Installer::InstallerProductData.ResetToDefaults();
    Installer::InstallerLocalization.ResetToDefaults();
  }

  // Steps run at a modal (or, without a modal sheet, the default mode's) timer every 50 ms; a
  // step answers true when it is done. Ten seconds at most, then the script fails and stops.
  void Script(std::vector<std::function<bool()>> steps, RunLoop::Mode mode) {
    // Everything is reset before the timer is added, so its first fire starts at step 0 with the
    // full time left.
    script_ = std::move(steps);
    next_ = 0;
    fires_ = 0;
    timer_ = loop->AddTimer(50000, mode, [this, mode] {
      // Fires are counted only while steps remain. The 200th (200 * 50 ms = 10 s) no longer runs a
      // step but fails the script.
      if (next_ < script_.size() && ++fires_ < 200) {
        // A step that answers false is run again at the next fire. That suits a step that only
        // waits for a condition; one that clicks or types must answer true at once, or it would do
        // so again.
        if (script_[next_]()) ++next_;
      } else if (next_ < script_.size()) {
        ADD_FAILURE() << "the script stopped at step " << next_;
        // Skipping to the end keeps the failure from being reported at each further fire;
        // ScriptDone still tells it from success, as fires_ has reached 200.
        next_ = script_.size();
        // The test is still inside the sheet's Show; Escape is sent to close the sheet so that the
        // test can end.
        if (mode == RunLoop::Mode::kModal) server.Key(XK_Escape);
      }
      // In the default mode no closing sheet ends the loop, so the script does it, after its last
      // step as well as after a failure.
      if (mode == RunLoop::Mode::kDefault && next_ == script_.size()) loop->Stop();
    });
  }
  // The steps refer to the test's local sheets, so the timer has to go before these do. The
  // counters stay, so ScriptDone can be asked afterwards.
  void EndScript() { loop->RemoveTimer(timer_); }
  bool ScriptDone() const { return next_ == script_.size() && fires_ < 200; }

  // The trace's button by its title, in window coordinates.
  SheetLayer::ButtonTrace Button(const std::string& title) {
    // Sheets are searched in the trace's order and the first visible match is taken, whether
    // enabled or not, so a test can also look at a disabled button. Without a match the test is
    // marked as failed but goes on with an empty trace, since a function that returns a value
    // cannot use ASSERT.
    for (const SheetLayer::SheetTrace& sheet : layer->Trace())
      for (const SheetLayer::ButtonTrace& button : sheet.buttons)
        if (button.title == title && !button.hidden) return button;
    ADD_FAILURE() << "no button " << title;
    return {};
  }
  // Moves the server's pointer, then presses and releases. The window gets these as events once
  // its loop runs again, not before this returns.
  void ClickAt(Vector2I point) {
    server.MoveTo(window, point.x, point.y);
    server.Click(true);
    server.Click(false);
  }
  void ClickButton(const std::string& title) {
    const RectI rect = Button(title).rect;
    ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  }
  // The window's pixels as a frame.
  Frame Screenshot() {
    Frame shot(kWindowSize.x, kWindowSize.y);
    std::vector<uint32_t> pixels = server.Grab(window, kWindowSize.x, kWindowSize.y);
    // A grab of another size is not copied, which keeps the copy within the frame.
    if (pixels.size() == size_t(kWindowSize.x) * size_t(kWindowSize.y))
      std::copy(pixels.begin(), pixels.end(), shot.Row(0));
    return shot;
  }
  // The window shows what the view composed, and that matches the reference outside the texts.
  void ExpectScreen(const std::string& reference, std::vector<RectI> texts) {
    // Two checks on one picture. The first takes every pixel, texts included, and finds anything
    // composed but not presented; the second finds a changed look, with the text boxes left out.
    const Frame shot = Screenshot();
    int64_t differing = 0;
    for (int32_t y = 0; y < kWindowSize.y; ++y)
      for (int32_t x = 0; x < kWindowSize.x; ++x) differing += shot.At(x, y) != view->GetFrame().At(x, y);
    EXPECT_EQ(differing, 0) << "the window shows the composed frame";
    DrawTest::ReferenceOptions options;
    options.leftOut = std::move(texts);
    EXPECT_TRUE(DrawTest::MatchesReference(shot, std::string(CORVANTA_SHEETS_REFERENCE_DIR) + "/" + reference, options));
  }
  // A control's frame in window coordinates.
  RectI OnScreen(Sheet& sheet, const SheetControl& control, int32_t grow = 0) {
    // Rectangles are top, left, bottom, right, and a control's frame counts from its sheet's
    // corner. With a sheet at top 100, left 200, a control {10, 20, 30, 80} grown by 2 gives {108,
    // 218, 132, 282}. A grow of -1 shrinks the box, so the control's outermost pixels are still
    // compared.
    const RectI at = layer->SheetRect(sheet);
    const RectI& f = control.Frame();
    return {at.top + f.top - grow, at.left + f.left - grow, at.top + f.bottom + grow, at.left + f.right + grow};
  }

  // Members are destroyed from the last to the first: the layer goes before the view, loop and
  // backend it refers to, and the server goes after them all.
  Platform::Window::Testing::XvfbServer server;
  std::unique_ptr<Platform::Window::Backend> backend;
  std::unique_ptr<RunLoop> loop;
  std::unique_ptr<WindowView> view;
  std::unique_ptr<SheetLayer> layer;
  unsigned long window = 0;
  Corvanta::Test::TempDir temp;
  Corvanta::Test::TempDir programs;

 private:
  std::vector<std::function<bool()>> script_;
  size_t next_ = 0;
  int32_t fires_ = 0;
  int32_t timer_ = 0;
};

TEST_F(WindowFolderSheetsXvfb, TheLicenceSheetIsReadToItsEndAndAgreedTo) {
  std::string html = "<h1>Gravok II Demo Licence Agreement</h1>";
  // Forty paragraphs make the text longer than the view, so agreeing is not possible at first.
  for (int i = 1; i <= 40; ++i)
    html += "<p>" + std::to_string(i) + ". The demo may be installed, played and removed; <b>it may not be sold</b>.</p>";
  const std::string document = temp.WriteFile("EULA.html", html);
  LicenceSheet licence(*layer, *loop);
  Script(
      {
          [&] {
            ExpectScreen("LicenceSheet.png", {OnScreen(licence.GetSheet(), licence.View(), -1),
                                              OnScreen(licence.GetSheet(), licence.Hint(), 2),
                                              OnScreen(licence.GetSheet(), licence.First()),
                                              OnScreen(licence.GetSheet(), licence.Second())});
            EXPECT_FALSE(Button("I Agree").enabled);
            // Were this click taken as an answer, the sheet would close with steps left over and
            // ScriptDone would be false.
            ClickButton("I Agree");  // disabled: nothing
            return true;
          },
          [&] {
            // The thumb dragged to the bottom of its track.
            const RectI sheet = layer->SheetRect(licence.GetSheet());
            const RectI thumb = licence.View().Thumb();
            // The thumb counts from the sheet's corner; 3 pixels in puts the pointer on the thumb
            // itself and not on its edge.
            server.MoveTo(window, sheet.left + thumb.left + 3, sheet.top + thumb.top + 3);
            server.Click(true);
            // 600 pixels is the window's whole height, so the drag goes past the end of the track
            // however long it is.
            server.MoveTo(window, sheet.left + thumb.left + 3, sheet.top + thumb.top + 600);
            server.Click(false);
            return true;
          },
          [&] { return Button("I Agree").enabled; },
          [&] {
            // Reached only once the step before has seen the button enabled, as the drag's events
            // arrive some time after they are sent.
            EXPECT_TRUE(licence.View().IsScrolledToEnd());
            ClickButton("I Agree");
            return true;
          },
      },
      RunLoop::Mode::kModal);
  // Returns only when the sheet has been answered, so the script has to be set up before it.
  licence.Show(document, "I Agree", "Decline", RecordLicence, true);
  EndScript();
  EXPECT_TRUE(ScriptDone());
  // Exactly one answer, 1 for the first button.
  EXPECT_EQ(licenceAnswers, std::vector<int32_t>{1});
}

TEST_F(WindowFolderSheetsXvfb, TheFolderSheetTakesATypedFolderAndInstalls) {
  // The path view shows every folder up to the root: the tree lies at a depth of its own.
  char tree[] = "/tmp/corvanta-sheets-XXXXXX";
  // mkdtemp writes the final name into the array, so it cannot be a string literal.
  ASSERT_NE(mkdtemp(tree), nullptr);
  const std::string games = std::string(tree) + "/Games";
  // Clears up even when a later ASSERT leaves the test early. rmdir takes only empty folders, so
  // the inner one goes first.
  struct Removed {
    std::string tree, games;
    ~Removed() {
      (void)rmdir(games.c_str());
      (void)rmdir(tree.c_str());
    }
  } removed{tree, games};
  ASSERT_EQ(mkdir(games.c_str(), 0700), 0);
  FolderSheet folder(*layer, *loop);
  Script(
      {
          [&] {
            // The tree's name is random, so the path can never match a stored picture. Of the
            // rows, the first 36 pixels are still compared; from there the box runs to the
            // window's right edge at 800.
            ExpectScreen("FolderSheet.png", {OnScreen(folder.GetSheet(), folder.Status(), 2),
                                             OnScreen(folder.GetSheet(), folder.PathField(), -1),
                                             OnScreen(folder.GetSheet(), folder.SizeText(), 2),
                                             OnScreen(folder.GetSheet(), folder.SpaceText(), 2),
                                             // the rows' names
                                             {OnScreen(folder.GetSheet(), folder.View()).top,
                                              OnScreen(folder.GetSheet(), folder.View()).left + 36,
                                              OnScreen(folder.GetSheet(), folder.View()).bottom, 800},
                                             OnScreen(folder.GetSheet(), folder.Install()),
                                             OnScreen(folder.GetSheet(), folder.Cancel())});
            // The field is not clicked first: the keys must reach it as the sheet opens. The next
            // step expects "new" in place of the "Demo" given to Show, with the folder before it
            // kept.
            for (unsigned long key : {XK_n, XK_e, XK_w}) server.Key(key);
            return true;
          },
          [&] { return folder.Chosen() == games + "/new"; },
          [&] {
            EXPECT_TRUE(Button("OK").enabled);
            ClickButton("OK");
            return true;
          },
      },
      RunLoop::Mode::kModal);
  folder.Show(games + "/Demo", "Gravok II Demo", "Demo", 1 << 20, 0, RecordFolder);
  EndScript();
  EXPECT_TRUE(ScriptDone());
  // The answer comes as a Windows path with a closing backslash, not as the path that was typed.
  EXPECT_EQ(folderAnswers, std::vector<std::string>{Installer::PathToWindows(games + "/new") + "\\"});
}

TEST_F(WindowFolderSheetsXvfb, TheProgressSheetShowsTheBarOverThePageAndStops) {
  ProgressSheet progress(*layer);
  // This Show does not wait for an answer: the bar and the message are set after it, and the test
  // runs the loop itself.
  progress.Show("");
  progress.UpdateBar(0.3f, "");
  progress.SetMessage("Copying files...");
  Script(
      {
          [&] {
            ExpectScreen("ProgressSheet.png", {OnScreen(progress.GetSheet(), progress.Title(), 2),
                                               OnScreen(progress.GetSheet(), progress.Message(), 2),
                                               OnScreen(progress.GetSheet(), progress.Button())});
            // The click only raises the engine's stop request, which the next step waits for.
            ClickButton("Stop");
            return true;
          },
          [&] { return Installer::GetInstallerEngine().IsStopRequested(); },
      },
      RunLoop::Mode::kDefault);
  // Returns when the script stops the loop, after its last step or when its time is up.
  loop->Run();
  EndScript();
  EXPECT_TRUE(ScriptDone());
  // Stopping does not take the sheet down by itself.
  EXPECT_TRUE(progress.IsUp());
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
