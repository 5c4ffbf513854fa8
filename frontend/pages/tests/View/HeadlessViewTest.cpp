// The headless view as the runtime drives it: window size, event time, cursors, and drawing.
#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// Drives the runtime through the fixture's ui and reads back what reached the headless view:
// window size, event time, cursor and frame pixels. The fixture connects the two and owns the
// pictures, so release counts can still be read after the runtime has let a picture go. The cursor
// test also sets the engine's shared flags, because a running install thread overrides the cursors
// of widgets and page.
class PagesHeadlessView : public PagesTest {};

TEST_F(PagesHeadlessView, TheWindowTakesTheSizeOfTheFirstBackdropAnd640By480WithoutOne) {
  EXPECT_EQ(ui.BackdropSize(), (Vector2I{0, 0}));
  FakeImage* backdrop = Picture({800, 600});
  ui.SetBackdrop(backdrop);
  EXPECT_EQ(view.WindowSize(), (Vector2I{800, 600}));
  EXPECT_EQ(view.GetFrame().Width(), 800);
  EXPECT_EQ(view.GetViewHeight(), 600);
  EXPECT_TRUE(view.Centred());
  EXPECT_TRUE(ui.FullRedraw());
  // Cleared so that the check after the next call shows that call asking for the redraw.
  ui.SetFullRedraw(false);
  ui.SetBackdrop(backdrop);  // the same: only a redraw
  EXPECT_EQ(view.WindowSizeCalls(), 1);
  EXPECT_TRUE(ui.FullRedraw());
  // Without a picture the size falls back to 640 by 480, which differs from 800 by 600 and so
  // makes the second window call.
  ui.SetBackdrop(nullptr);
  EXPECT_EQ(view.WindowSize(), (Vector2I{640, 480}));
  EXPECT_EQ(ui.BackdropSize(), (Vector2I{640, 480}));
  EXPECT_EQ(view.WindowSizeCalls(), 2);
  EXPECT_EQ(backdrop->releases, 1);  // the one it replaced went back
}

TEST_F(PagesHeadlessView, TheClearedPageGivesItsBackdropBack) {
  FakeImage* backdrop = Picture({800, 600});
  ui.SetBackdrop(backdrop);
  ui.ClearPage();
  EXPECT_EQ(ui.Backdrop(), nullptr);
  EXPECT_EQ(backdrop->releases, 1);
  // The backdrop is already null, so a second release must leave the count at 1.
  ui.ReleaseBackdrop();  // nothing more to give back
  EXPECT_EQ(backdrop->releases, 1);
  EXPECT_EQ(ui.BackdropSize(), (Vector2I{800, 600}));  // the window keeps its size
}

TEST_F(PagesHeadlessView, ANewPageDropsMouseEventsMadeBeforeIt) {
  // Moves time on after the runtime was built, so a time kept from its construction would not
  // equal NowMs().
  clock.AdvanceMs(2500);
  ui.SetCurrentPage("Welcome.xml");
  EXPECT_EQ(view.EventAllowedCalls(), 1);
  EXPECT_EQ(view.EventAllowedTimeMs(), NowMs());
  EXPECT_EQ(ui.CurrentPage(), "Welcome.xml");
  EXPECT_EQ(ui.PageStartTimeMs(), NowMs());
  view.SetWindowTitle("Gravok II Setup");
  EXPECT_EQ(view.Title(), "Gravok II Setup");
}

TEST_F(PagesHeadlessView, TheCursorFollowsTheHoveredWidgetThenThePage) {
  const std::string png = temp.Join("hand.png");
  ASSERT_TRUE(WriteBytes(png, EncodePng(Pixels(8, 8, 0xFF00FF00))));
  Cursor* hand = view.LoadCursorFromImage(png.c_str());
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(view.LoadCursorFromImage(temp.Join("missing.png").c_str()), nullptr);
  EXPECT_EQ(view.LoadCursorFromImage(temp.Join("cursor.bmp").c_str()), nullptr);
  Cursor* page = view.LoadCursorFromImage(png.c_str());

  // Made apart from the page so that the cursor is in place before the runtime takes the widget
  // over.
  auto made = Make(WidgetType::kPageLink, {0, 0}, Picture({10, 10}));
  made->cursor_mac = hand;
  Widget* link = Add(std::move(made));
  // Starts at x 20 and is 10 wide, so the point {25, 5} lies on it and clear of link.
  Widget* plain = Add(WidgetType::kPageLink, {20, 0}, Picture({10, 10}));

  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  struct Step {
    const char* name;
    Vector2I point;
    bool inside;
    bool pageCursor;
    bool busy;     // the engine's busy flag
    bool started;  // the install thread was started
    // Compared by pointer: the arrow, or one of the two cursors loaded above.
    const Cursor* shown;
  } steps[] = {
      {"install thread, over the widget", {5, 5}, true, false, true, true, view.Arrow()},
      {"busy alone: the install request's sheets", {5, 5}, true, false, true, false, hand},
      {"over the widget", {5, 5}, true, false, false, false, hand},
      {"over a widget without cursor", {25, 5}, true, false, false, false, view.Arrow()},
      {"nowhere, no page cursor", {100, 100}, true, false, false, false, view.Arrow()},
      {"install thread, page cursor", {100, 100}, true, true, true, true, view.Arrow()},
      {"page cursor", {100, 100}, true, true, false, false, page},
      {"widget before page", {5, 5}, true, true, false, false, hand},
      {"the install has ended", {5, 5}, true, true, false, true, hand},
      {"outside the page", {5, 5}, false, true, false, false, view.Arrow()},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Only ever set, never taken away, so the rows without a page cursor must stay ahead of those
    // with one.
    if (step.pageCursor) ui.SetPageCursor(page);
    // The arrow is forced only when both flags are true: busy without started shows hand, and so
    // does started without busy.
    engine.SetBusy(step.busy);
    engine.SetInstallStarted(step.started);
    ui.UpdateHover(step.point, step.inside);
    EXPECT_EQ(view.CurrentCursor(), step.shown);
  }
  engine.SetInstallStarted(false);
  // Follows from the last row, whose point is on link while inside is false: the cursor goes back
  // to the arrow but the widget still counts as hovered.
  EXPECT_EQ(link->interaction_state, kInteractionOver);  // the hover does not look at inside
  EXPECT_EQ(plain->interaction_state, kInteractionNormal);
  // Nothing changes when the cursor is already shown.
  const int32_t changes = view.CursorChanges();
  // Repeats the last row's input, so the arrow is wanted again and the change count must not move.
  ui.UpdateHover({5, 5}, false);
  EXPECT_EQ(view.CursorChanges(), changes);
}

TEST_F(PagesHeadlessView, BlitsIntoItsFrame) {
  view.SetWindowSize({4, 2});
  view.Blit(nullptr, {0, 0}, {0, 0, 2, 2}, 255);
  EXPECT_EQ(view.GetFrame().At(0, 0), 0xFF000000u);
  // White everywhere, so a black pixel afterwards can only come from the next blit.
  view.GetFrame().Fill(view.GetFrame().Bounds(), 0xFFFFFFFF);
  view.Blit(nullptr, {2, 0}, {0, 0, 1, 1}, 0);  // a missing picture fills black whatever the opacity
  EXPECT_EQ(view.GetFrame().At(2, 0), 0xFF000000u);
  // The neighbour on the right stays white: the fill is one pixel wide, as the rectangle asks.
  EXPECT_EQ(view.GetFrame().At(3, 0), 0xFFFFFFFFu);
  view.FlushRect({0, 0, 2, 4});
  view.Minimise();
  EXPECT_EQ(view.Minimised(), 1);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
