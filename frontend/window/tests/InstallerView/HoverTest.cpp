// Hover and cursors at each tick, on a backend that records every cursor call.
#include <memory>
#include <string>

#include "Corvanta/Frontend/Pages/HitMask.h"
#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"
#include "Corvanta/Test/TempDir.h"
#include "InstallerView/ViewFixture.h"

namespace Corvanta::Frontend::Window::Test {
namespace {

class WindowHover : public WindowViewTest {
 protected:
  WindowHover() {
    a = Add(WidgetType::kPageLink, "A", {0, 0, 10, 10});
    b = Add(WidgetType::kPageLink, "B", {0, 20, 10, 30});
    a->cursor_mac = widgetCursor = MakeCursor("Widget.png", 0xFFFF0000u);
    ui.SetPageCursor(pageCursor = MakeCursor("Page.png", 0xFF0000FFu));
  }
  // The mask releases its picture, which goes with this fixture, before the runtime does.
  ~WindowHover() override { ui.SetHitMask(nullptr); }

  Frontend::Cursor* MakeCursor(const char* name, uint32_t colour) {
    const std::vector<uint8_t> png = Frontend::Test::EncodePng(Frontend::Test::Pixels(2, 2, colour));
    Frontend::Cursor* cursor = view.LoadCursorFromImage(folder.WriteFile(name, std::string(png.begin(), png.end())).c_str());
    EXPECT_NE(cursor, nullptr);
    return cursor;
  }
  // The fake backend's cursor of the view's cursor.
  const Platform::Window::Cursor* Shown() const { return backend.ShownCursor(); }
  const Platform::Window::Cursor* ShownAfterTick(Vector2I mouse) {
    backend.MoveMouse(mouse);
    installer.Frame();
    return Shown();
  }

  Corvanta::Test::TempDir folder;
  SolidPicture maskPicture{{10, 100}, 0};  // a mask over the window's left ten columns
  Widget* a = nullptr;
  Widget* b = nullptr;
  Frontend::Cursor* widgetCursor = nullptr;
  Frontend::Cursor* pageCursor = nullptr;
};

TEST_F(WindowHover, TheWidgetsCursorThenThePagesAndNoCallWhenTheCursorIsAlreadyShown) {
  const Platform::Window::Cursor* onWidget = ShownAfterTick({5, 5});
  ASSERT_NE(onWidget, nullptr);
  EXPECT_EQ(a->interaction_state, kInteractionOver);
  const Platform::Window::Cursor* onB = ShownAfterTick({25, 5});  // a widget without a cursor
  ASSERT_NE(onB, nullptr);
  EXPECT_NE(onB, onWidget);
  EXPECT_EQ(ShownAfterTick({50, 50}), onB);  // no widget: the page's cursor as well
  EXPECT_EQ(a->interaction_state, kInteractionNormal);

  const int32_t calls = backend.CursorCalls();
  for (int i = 0; i < 5; ++i) installer.Frame();
  EXPECT_EQ(backend.CursorCalls(), calls);
  EXPECT_EQ(ShownAfterTick({-5, 50}), nullptr);  // outside the window: the arrow
}

TEST_F(WindowHover, WithoutInputFocusNothingIsHoveredAndTheArrowShows) {
  ASSERT_NE(ShownAfterTick({5, 5}), nullptr);
  ASSERT_EQ(a->interaction_state, kInteractionOver);
  backend.SetInputFocus(false);
  EXPECT_EQ(ShownAfterTick({5, 5}), nullptr);
  EXPECT_EQ(a->interaction_state, kInteractionNormal);
  backend.SetInputFocus(true);
  EXPECT_NE(ShownAfterTick({5, 5}), nullptr);
  EXPECT_EQ(a->interaction_state, kInteractionOver);
}

TEST_F(WindowHover, WhileTheInstallThreadRunsOnlyTheArrowShows) {
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  engine.SetBusy(true);
  engine.SetInstallStarted(true);
  EXPECT_EQ(ShownAfterTick({5, 5}), nullptr);
  EXPECT_EQ(ShownAfterTick({50, 50}), nullptr);
  engine.SetInstallStarted(false);  // the install request's own sheets: the cursors are back
  EXPECT_NE(ShownAfterTick({5, 5}), nullptr);
}

TEST_F(WindowHover, InsideTheHitMaskTheArrowShowsWhileTheWidgetKeepsItsHover) {
  auto mask = std::make_unique<HitMask>();
  mask->SetImage(&maskPicture);
  mask->hitvalue = 0xFF000000u;  // the little-endian word of R = G = B = 0, A = 255
  ui.SetHitMask(std::move(mask));
  ASSERT_TRUE(ui.HitMaskContains(5, 5));
  EXPECT_EQ(ShownAfterTick({5, 5}), nullptr);
  EXPECT_EQ(a->interaction_state, kInteractionOver);
  EXPECT_NE(ShownAfterTick({25, 5}), nullptr);  // past the mask: the page's cursor
  EXPECT_EQ(b->interaction_state, kInteractionOver);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window::Test
