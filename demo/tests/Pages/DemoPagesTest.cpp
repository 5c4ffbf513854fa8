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
#include <utility>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/HeadlessView.h"
#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageBridge.h"
#include "Corvanta/Frontend/Pages/PageServices.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Draw/Test/ReferenceImage.h"
#include "Corvanta/Frontend/Resources/TextImages.h"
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
                                       {"CORVANTA_VOLUMES_DIR", "volumes"}}) {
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
  const Frame& Show(const char* page, int frames = 30) {
    // A fresh frame: the demo's pages have no backdrop, whose full redraw is 0 x 0, so the last
    // page's pixels would stay where the new page draws nothing.
    view.SetWindowSize({640, 480});
    EXPECT_LT(Installer::LoadPage(page).level, Installer::InstallerStatus::kError) << page;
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

  // The box of each widget's text, where its glyphs and shadow may lie.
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

  // The shown page against its reference, outside the boxes of its texts, and each text by its
  // box and its colour.
  void ExpectPageMatches(const std::string& reference) {
    const Frame shown = Composed();
    Corvanta::Platform::Draw::Test::ReferenceOptions options;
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

  // The pixels that are not black and lie in no widget's box; *ink counts every pixel not black.
  int InkOutsideWidgets(const Frame& frame, int* ink) const {
    int outside = 0;
    for (int32_t y = 0; y < frame.Height(); ++y)
      for (int32_t x = 0; x < frame.Width(); ++x) {
        if (frame.At(x, y) == 0xFF000000u) continue;
        ++*ink;
        bool inBox = false;
        for (const auto& widget : ui.Widgets()) {
          const F::RectI box = F::InstallerUI::HitRect(*widget);
          inBox = inBox || (x >= box.left && x < box.right && y >= box.top && y < box.bottom);
        }
        outside += !inBox;
      }
    return outside;
  }

  Corvanta::Test::FakeClock clock;
  Corvanta::Test::RecordingBridge inner;
  F::HeadlessView view;
  F::InstallerUI ui;
  F::PageBridge pages{ui, inner};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class DemoPageChecks : public DemoPages {};

TEST_F(DemoPages, EveryPageMatchesItsReferenceWithItsTextsInTheirBoxes) {
  StartUp();
  for (const char* page : {"InstallerPage.xml", "Installing.xml", "InstallCompletePage.xml"}) {
    SCOPED_TRACE(page);
    const Frame& frame = Show(page);
    EXPECT_NE(ui.CurrentPage().find(page), std::string::npos) << ui.CurrentPage();
    ASSERT_GT(frame.Width(), 0);
    // Ink lies only inside the boxes of the page's widgets.
    int ink = 0;
    EXPECT_EQ(InkOutsideWidgets(frame, &ink), 0);
    EXPECT_GT(ink, 0);
    const std::string name(page);
    ExpectPageMatches(name.substr(0, name.size() - 4) + ".png");
  }
}

// The checks see a text drawn where its box is not, and a text of another colour.
TEST_F(DemoPageChecks, ATextMovedOutOfItsBoxOrInAnotherColourFails) {
  StartUp();
  (void)Show("InstallerPage.xml");
  F::Widget* title = TextWidgets().front();
  const Frame background = Composed(title);
  const F::RectI box = TextBox(*title);
  ASSERT_TRUE(DrawTest::TextMatches(Composed(), background, box, title->text_color & 0xFFFFFFu));

  title->text_color ^= 0x000040u;  // one channel changed
  EXPECT_FALSE(DrawTest::TextMatches(Composed(), background, box, (title->text_color ^ 0x000040u) & 0xFFFFFFu));
  title->text_color ^= 0x000040u;

  title->text_offset.y += 100;  // drawn below the box it was laid out in
  const Frame moved = Composed();
  EXPECT_FALSE(DrawTest::TextMatches(moved, background, box, title->text_color & 0xFFFFFFu));
  int ink = 0;
  EXPECT_GT(InkOutsideWidgets(moved, &ink), 0);
}

}  // namespace
