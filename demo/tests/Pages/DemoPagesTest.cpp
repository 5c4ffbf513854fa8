// The demo's pages in the test's own process: start-up runs on the built demo product with the
// page bridge over a recording bridge, then each page is shown with LoadPage and composed
// headless on the core's fake clock, so that frame N has the same pixels in every run. Each page
// is written as a PNG into the test's folder. CTest runs each test in a process of its own, so
// start-up runs once per test.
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
#include "Corvanta/Platform/Draw/PngWriter.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/TempDir.h"

namespace {

namespace F = Corvanta::Frontend;
namespace Installer = Corvanta::Installer;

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
  const Corvanta::Platform::Draw::Frame& Show(const char* page, int frames = 30) {
    // A fresh frame: the demo's pages have no backdrop, whose full redraw is 0 x 0, so the last
    // page's pixels would stay where the new page draws nothing.
    view.SetWindowSize({640, 480});
    EXPECT_LT(Installer::LoadPage(page).level, Installer::InstallerStatus::kError) << page;
    for (int i = 0; i < frames; ++i) {
      (void)ui.Tick();
      (void)ui.ComposeFrame();
      clock.AdvanceMs(16);
    }
    std::string error;
    EXPECT_TRUE(Corvanta::Platform::Draw::WritePng(view.GetFrame(), temp.Join(std::string(page) + ".png"), &error)) << error;
    return view.GetFrame();
  }

  // The pixels that are not black and lie in no widget's box; *ink counts every pixel not black.
  int InkOutsideWidgets(const Corvanta::Platform::Draw::Frame& frame, int* ink) const {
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

TEST_F(DemoPages, EveryPageRendersWithItsTextsInTheirBoxes) {
  StartUp();
  for (const char* page : {"InstallerPage.xml", "Installing.xml", "InstallCompletePage.xml"}) {
    SCOPED_TRACE(page);
    const Corvanta::Platform::Draw::Frame& frame = Show(page);
    EXPECT_NE(ui.CurrentPage().find(page), std::string::npos) << ui.CurrentPage();
    ASSERT_GT(frame.Width(), 0);
    // Ink lies only inside the boxes of the page's widgets.
    int ink = 0;
    EXPECT_EQ(InkOutsideWidgets(frame, &ink), 0);
    EXPECT_GT(ink, 0);
  }
}

// The check sees a text drawn where its box is not.
TEST_F(DemoPages, ATextMovedOutOfItsBoxFails) {
  StartUp();
  (void)Show("InstallerPage.xml");
  F::Widget* title = ui.Widgets().front().get();
  title->text_offset.y += 100;  // drawn below the box it was laid out in
  ui.SetFullRedraw(true);
  view.SetWindowSize({640, 480});
  ui.ComposeRect({0, 0, 480, 640});
  int ink = 0;
  EXPECT_GT(InkOutsideWidgets(view.GetFrame(), &ink), 0);
}

}  // namespace
