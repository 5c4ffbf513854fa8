// The demo's pages in the test's own process: start-up runs on the built demo product with the
// page bridge over a recording bridge, then each page is shown with LoadPage and composed
// headless on the core's fake clock, so that frame N has the same pixels in every run. CTest runs
// each test in a process of its own, so start-up runs once per test.
//
// Each page is compared with its reference image in reference/ beside this folder: outside the
// texts' boxes each channel within 1. Glyphs change between FreeType versions, so each text is
// checked by its box and its colour instead. The references are rewritten on purpose by
// rewrite-references beside this folder, which runs the suite DemoPages; the checks that must
// fail are in DemoPageChecks, so that their images never become references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Frontend/Pages/HeadlessView.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageBridge.h"
#include "Corvanta/Frontend/Pages/PageServices.h"
#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Draw/Test/ReferenceImage.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/TempDir.h"

namespace {

namespace F = Corvanta::Frontend;
namespace Installer = Corvanta::Installer;
namespace DrawTest = Corvanta::Platform::Draw::Test;
using Corvanta::Platform::Draw::Frame;

class DemoPages : public Corvanta::Test::TempDirTest {
 protected:
  DemoPages() {
    for (const auto& [name, folder] : {std::pair<const char*, const char*>{"TMPDIR", "tmp"},
                                       {"CORVANTA_HOME", "home"},
                                       {"CORVANTA_SHARED_DIR", "shared"},
                                       {"CORVANTA_VOLUMES_DIR", "volumes"},
                                       {"CORVANTA_APPLICATIONS_DIR", "Applications"}}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      ::setenv(name, temp.MakeFolder(folder).c_str(), 1);
    }
    view.SetWindowSize({640, 480});  // the window's size before a page gives it one
    ui.SetView(&view);
    ui.SetCpuCountForTesting(8);
    ui.SeedRandom(1);
    F::InstallPageServices();
    Installer::SetBridge(&pages);
  }
  ~DemoPages() override {
    ui.ClearPage();
    Installer::SetBridge(nullptr);
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
    }
  }
  // Start-up on the built product, as the program does with --tomes=.
  void StartUp() {
    const std::string tomes = std::string("--tomes=") + CORVANTA_DEMO_PRODUCT_DIR;
    const char* argv[] = {"installer", tomes.c_str()};
    ASSERT_EQ(Installer::InstallerParseCommandLine(2, argv).level, Installer::InstallerStatus::kSuccess);
    ASSERT_TRUE(Installer::StartupInstaller());
  }
  // The page shown, ticked and composed at its frame N of 60 a second.
  // Null: the page shown already, some frames on.
  const Frame& Show(const char* page, int frames = 30) {
    if (page) {
      const Installer::InstallerStatus loaded = Installer::LoadPage(page);
      EXPECT_EQ(loaded.level, Installer::InstallerStatus::kSuccess) << page << ": " << loaded.message;
    }
    for (int i = 0; i < frames; ++i) {
      (void)ui.Tick();
      (void)ui.ComposeFrame();
      clock.AdvanceMs(16);
    }
    return view.GetFrame();
  }

  // The page composed whole again at the same time; without's text left out when it is given.
  Frame Composed(F::Widget* without = nullptr) {
    std::string label;
    if (without) label.swap(without->label);
    ui.ComposeRect(view.GetFrame().Bounds());
    if (without) label.swap(without->label);
    return view.GetFrame();
  }

  // The box of a widget's text, where its glyphs and their shadow may lie.
  static F::RectI TextBox(const F::Widget& widget) {
    const F::Vector2I extent = F::GetTextExtent(widget.font, widget.label.c_str(), float(widget.size));
    return {widget.text_offset.y, widget.text_offset.x, widget.text_offset.y + extent.y,
            widget.text_offset.x + extent.x};
  }
  std::vector<F::Widget*> TextWidgets() const {
    std::vector<F::Widget*> texts;
    for (const auto& widget : ui.Widgets())
      if (!widget->label.empty()) texts.push_back(widget.get());
    return texts;
  }
  F::Widget* WidgetLabelled(const std::string& label) const {
    for (F::Widget* widget : TextWidgets())
      if (widget->label == label) return widget;
    ADD_FAILURE() << "no widget labelled " << label;
    return nullptr;
  }

  // The shown page against its reference, outside the boxes of its texts, and each text by its
  // box and its colour.
  void ExpectPageMatches(const std::string& reference) {
    const Frame shown = Composed();
    DrawTest::ReferenceOptions options;
    for (F::Widget* text : TextWidgets()) options.leftOut.push_back(TextBox(*text));
    EXPECT_TRUE(DrawTest::MatchesReference(shown, ReferencePath(reference), options));
    for (F::Widget* text : TextWidgets()) {
      SCOPED_TRACE(text->label);
      EXPECT_TRUE(DrawTest::TextMatches(shown, Composed(text), TextBox(*text), text->text_color & 0xFFFFFFu));
    }
  }
  static std::string ReferencePath(const std::string& name) {
    return std::string(CORVANTA_DEMO_SOURCE_DIR) + "/tests/reference/" + name;
  }

  Corvanta::Test::FakeClock clock;
  Corvanta::Test::RecordingBridge inner;
  F::HeadlessView view;
  F::InstallerUI ui;
  F::PageBridge pages{ui, inner};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The checks that must fail: their images never become references.
class DemoPageChecks : public DemoPages {};

// Each page at 800 by 600 on its backdrop, as its reference shows it. The completion page is shown
// after an install that ended well and after one that did not.
TEST_F(DemoPages, EveryPageMatchesItsReferenceWithItsTextsInTheirBoxes) {
  StartUp();
  struct Case {
    const char* page;
    const char* reference;
    bool installed;  // the condition G2Installed: an earlier install was found
    bool complete;   // the condition InstallComplete
  } cases[] = {
      {"InstallerPage.xml", "InstallerPage.png", false, false},
      {"MainPage.xml", "MainPage.png", false, false},
      {"MainPage.xml", "MainPage-Installed.png", true, false},
      {"InstallerInfo.xml", "InstallerInfo.png", false, false},
      {"FindInstall.xml", "FindInstall.png", false, false},
      {"Installed.xml", "Installed.png", true, false},
      {"Installing.xml", "Installing.png", false, false},
      {"InstallCompletePage.xml", "InstallCompletePage.png", false, true},
      {"InstallCompletePage.xml", "InstallCompletePage-Failed.png", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    // The earlier install's folder, as the detection of an installed product finds it (the main
    // page's reset of the engine forgets it).
    Installer::Symbols.Set("OriginalInstallPath", "\\home\\player\\Games\\Gravok II Demo\\");
    Installer::TheConditions.SetCondition("G2Installed", c.installed);
    Installer::TheConditions.SetCondition("InstallComplete", c.complete);
    Show(c.page, 0);
    // Half installed, three quarters downloaded, with its texts; the second bar a quarter.
    ui.SetProgressValue(0.5f, 0);
    ui.SetProgressFraction(0.75f, 0);
    ui.SetProgressValue(0.25f, 1);
    if (F::Widget* text = ui.GetProgressTextWidget(0)) ui.SetWidgetText(text, "Data/World.pak", "{Installing%s}", true);
    if (F::Widget* percent = ui.GetPercentTextWidget(0)) ui.SetWidgetText(percent, "50%", "", true);
    if (F::Widget* percent = ui.GetPercentTextWidget(1)) ui.SetWidgetText(percent, "25%", "", true);
    const Frame& frame = Show(nullptr);
    EXPECT_NE(ui.CurrentPage().find(c.page), std::string::npos) << ui.CurrentPage();
    ASSERT_EQ(frame.Width(), 800);
    ASSERT_EQ(frame.Height(), 600);
    ExpectPageMatches(c.reference);
  }
}

// The options page's choices: the soundtrack's box starts on and stays as the user left it while
// the pages come and go, the main page's reset of the engine included (its conditions are
// persistent); the tutorial's group starts with the tutorial. These conditions and the option are
// what the file list reads.
TEST_F(DemoPages, TheOptionsStartOnAndKeepTheUsersChoice) {
  StartUp();
  (void)Show("MainPage.xml", 1);
  (void)Show("InstallerInfo.xml", 1);
  Installer::Conditions& conditions = Installer::TheConditions;
  F::Widget* box = WidgetLabelled("Install the soundtrack");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->selected);
  EXPECT_TRUE(conditions.IsSet("Soundtrack"));
  EXPECT_EQ(ui.GetRadioSelection("Tutorial"), "WithTutorial");

  (void)ui.ExecuteWidgetCommand(*box);
  F::Widget* without = WidgetLabelled("Without the tutorial");
  ASSERT_NE(without, nullptr);
  (void)ui.ExecuteWidgetCommand(*without);
  EXPECT_FALSE(conditions.IsSet("Soundtrack"));
  EXPECT_TRUE(conditions.IsSet("SoundtrackHasChanged"));
  EXPECT_EQ(ui.GetRadioSelection("Tutorial"), "WithoutTutorial");

  (void)Show("FindInstall.xml", 1);
  (void)Show("InstallerInfo.xml", 1);
  box = WidgetLabelled("Install the soundtrack");
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->selected);
  EXPECT_FALSE(conditions.IsSet("Soundtrack"));
  // The file list is read again when the install starts, which then knows the radio option.
  EXPECT_TRUE(conditions.IsSet("OptionsChanged"));

  (void)Show("MainPage.xml", 1);
  (void)Show("InstallerInfo.xml", 1);
  box = WidgetLabelled("Install the soundtrack");
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->selected);
  (void)ui.ExecuteWidgetCommand(*box);
  EXPECT_TRUE(conditions.IsSet("Soundtrack"));
}

// The checks see a text drawn where its box is not, a text of another colour, and a page whose
// buttons changed their colour.
TEST_F(DemoPageChecks, ATextMovedOrAColourChangedFails) {
  StartUp();
  (void)Show("MainPage.xml");
  ASSERT_FALSE(TextWidgets().empty());
  F::Widget* title = TextWidgets().front();
  const uint32_t colour = title->text_color & 0xFFFFFFu;
  const Frame background = Composed(title);
  const F::RectI box = TextBox(*title);
  ASSERT_TRUE(DrawTest::TextMatches(Composed(), background, box, colour));

  title->text_color ^= 0x000040u;  // one channel changed
  EXPECT_FALSE(DrawTest::TextMatches(Composed(), background, box, colour));
  title->text_color ^= 0x000040u;

  title->text_offset.y += 100;  // drawn below the box it was laid out in
  EXPECT_FALSE(DrawTest::TextMatches(Composed(), background, box, colour));
  title->text_offset.y -= 100;

  // The buttons' face in another colour, its texts where they were.
  Installer::PageVisuals.Set("Button", "Images\\ButtonDown.png");
  (void)Show("MainPage.xml");
  DrawTest::ReferenceOptions options;
  options.actualName = "MainPage-ButtonsChanged.png";
  for (F::Widget* text : TextWidgets()) options.leftOut.push_back(TextBox(*text));
  ::unsetenv("CORVANTA_REFERENCE_ACTUAL_DIR");  // never a reference, even under the rewrite script
  EXPECT_FALSE(DrawTest::MatchesReference(Composed(), ReferencePath("MainPage.png"), options));
}

}  // namespace
