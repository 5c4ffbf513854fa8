// The view's frame: what is composed and presented at each tick of the page.
#include <vector>

#include "InstallerView/ViewFixture.h"

namespace Corvanta::Frontend::Window::Test {
namespace {

class WindowFrame : public WindowViewTest {
 protected:
  WindowFrame() {
    a = Add(WidgetType::kPageLink, "A", {0, 0, 10, 10});
    b = Add(WidgetType::kPageLink, "B", {50, 60, 70, 80});
    ui.ClearDirty();
  }
  Widget* a = nullptr;
  Widget* b = nullptr;
};

TEST_F(WindowFrame, OnlyTheBoundingBoxOfTheDirtyRectanglesIsPresented) {
  installer.Frame();
  EXPECT_TRUE(backend.Presented().empty());  // nothing dirty, nothing drawn

  ui.InvalidateWidget(a);
  ui.InvalidateWidget(b);
  installer.Frame();
  EXPECT_EQ(backend.Presented(), (std::vector<RectI>{{0, 0, 70, 80}}));
  EXPECT_FALSE(a->dirty);
  EXPECT_FALSE(b->dirty);
}

TEST_F(WindowFrame, AFrameTheInstallsLimiterRefusedPresentsNothingAndClearsNoFlag) {
  Installer::GetInstallerEngine().SetJobsRunning(true);  // eight processors: 30 frames a second
  installer.Frame();  // the first is due
  backend.ClearPresented();

  ui.InvalidateWidget(a);
  clock.AdvanceMs(10);
  installer.Frame();
  EXPECT_TRUE(backend.Presented().empty());
  EXPECT_TRUE(a->dirty);

  clock.AdvanceMs(30);
  installer.Frame();
  EXPECT_EQ(backend.Presented(), (std::vector<RectI>{{0, 0, 10, 10}}));
  EXPECT_FALSE(a->dirty);
}

TEST_F(WindowFrame, AnExposurePresentsTheKeptFrameWithoutComposing) {
  view.GetFrame().Fill({0, 0, 100, 100}, 0xFF123456u);
  ui.InvalidateWidget(a);
  Send(Event::kExposed);
  EXPECT_EQ(backend.Presented(), (std::vector<RectI>{{0, 0, 100, 100}}));
  EXPECT_EQ(backend.Screen().At(5, 5), 0xFF123456u);  // not drawn over by the widget's composition
  EXPECT_TRUE(a->dirty);
}

TEST_F(WindowFrame, APictureClipLargerThanThePictureDrawsOnlyThePicture) {
  SolidPicture picture({4, 4}, 0xFF0000u);
  Widget* clipped = Add(WidgetType::kStaticText, "", {20, 20, 40, 40});
  clipped->image = clipped->current_image = &picture;
  clipped->clip = {0, 0, 20, 20};  // the page asks for 20 x 20 of a 4 x 4 picture
  ui.InvalidateWidget(clipped);
  installer.Frame();
  const Platform::Draw::Frame& screen = backend.Screen();
  EXPECT_EQ(screen.At(23, 23), 0xFFFF0000u);
  for (Vector2I at : {Vector2I{24, 20}, Vector2I{20, 24}, Vector2I{39, 39}}) {
    SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
    EXPECT_EQ(screen.At(at.x, at.y), Platform::Draw::kOpaqueBlack);
  }
}

}  // namespace
}  // namespace Corvanta::Frontend::Window::Test
