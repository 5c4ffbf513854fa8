// Gathering and merging the rectangles to redraw, and the frame limiter of the composition.
#include <vector>

#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

class PagesDirtyRects : public PagesTest {};

// RectI lists top, left, bottom, right. Overlapping rectangles join even when their union wastes
// much; ones apart join when at most a tenth of it is waste. Ten rows of 8 and of 10 columns in a
// union of 200 leave 20 unused, a tenth, and join; with 7 columns 30 stay unused and they remain
// two.
TEST(PagesMergeRects, JoinsOverlapsAndNeighboursThatWasteLittle) {
  struct Case {
    const char* name;
    std::vector<RectI> in;
    std::vector<RectI> out;
  } cases[] = {
      {"touching rectangles join", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}},
      {"far rectangles stay two", {{0, 0, 10, 10}, {100, 100, 110, 110}}, {{0, 0, 10, 10}, {100, 100, 110, 110}}},
      {"a chain of overlaps is one", {{0, 0, 10, 10}, {20, 20, 30, 30}, {5, 5, 25, 25}},
       {{0, 0, 30, 30}}},
      {"the join of a join", {{0, 0, 10, 10}, {0, 50, 10, 60}, {0, 8, 10, 52}}, {{0, 0, 10, 60}}},
      {"a tenth wasted still joins", {{0, 0, 10, 8}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}},
      {"more than a tenth stays two", {{0, 0, 10, 7}, {0, 10, 10, 20}}, {{0, 0, 10, 7}, {0, 10, 10, 20}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RectI> rects = c.in;
    // Merges in place, and must look again after a join: in the chain case the first two meet
    // nothing until the third links them.
    InstallerUI::MergeRects(rects);
    EXPECT_EQ(rects, c.out);
  }
}

TEST_F(PagesDirtyRects, AFullRedrawIsTheBackdropWhateverTheWidgetsSay) {
  Widget* widget = Add(WidgetType::kStaticText, {5, 5}, Picture());
  widget->dirty = true;
  std::vector<RectI> rects;
  ui.SetFullRedraw(true);
  ui.CollectDirtyRects(rects);
  EXPECT_EQ(rects, (std::vector<RectI>{RectI{0, 0, 0, 0}}));  // no backdrop ever set

  rects.clear();
  ui.SetBackdrop(Picture({800, 600}));
  ui.CollectDirtyRects(rects);
  // A Vector2I gives the width first and a RectI the bottom before the right, so 800 by 600 reads
  // {0, 0, 600, 800}. The request for a full redraw outlives the first collection and ends at
  // ClearDirty.
  EXPECT_EQ(rects, (std::vector<RectI>{RectI{0, 0, 600, 800}}));
  ui.ClearDirty();
  EXPECT_FALSE(ui.FullRedraw());
  EXPECT_FALSE(widget->dirty);
}

// A page without a backdrop is still composed whole over what the page before it left in the frame.
TEST_F(PagesDirtyRects, ANewPageIsComposedWholeEvenWithoutABackdrop) {
  view.SetWindowSize({640, 480});
  Add(WidgetType::kStaticText, {300, 300}, Picture());
  ui.SetCurrentPage("First.xml");
  std::vector<RectI> composed;
  ASSERT_TRUE(ui.ComposeFrame(&composed));
  ui.ClearPage();
  // Far from the first page's widget at (300, 300), whose pixels a partial composition would leave
  // standing.
  Add(WidgetType::kStaticText, {5, 5}, Picture());
  ui.SetCurrentPage("Second.xml");
  composed.clear();
  ASSERT_TRUE(ui.ComposeFrame(&composed));
  EXPECT_EQ(composed, (std::vector<RectI>{RectI{0, 0, 480, 640}}));
}

TEST_F(PagesDirtyRects, AWidgetThatMovedGivesItsOldAreaThenItsNewOne) {
  Widget* widget = Add(WidgetType::kStaticText, {50, 0}, Picture());
  ClearDirty();
  widget->draw_rect = widget->bounds;  // where it was drawn
  widget->bounds = {0, 20, 10, 30};    // moved left
  widget->dirty = true;
  std::vector<RectI> rects;
  // Nothing is changed between the two collections: the first hands out draw_rect, the next the
  // new bounds, so the widget has to stay dirty after the first.
  ui.CollectDirtyRects(rects);
  EXPECT_EQ(rects, (std::vector<RectI>{RectI{0, 50, 10, 60}}));
  rects.clear();
  ui.CollectDirtyRects(rects);
  EXPECT_EQ(rects, (std::vector<RectI>{RectI{0, 20, 10, 30}}));
}

TEST_F(PagesDirtyRects, ARefusedFrameKeepsEveryDirtyWidgetForTheNext) {
  Installer::GetInstallerEngine().SetJobsRunning(true);
  Widget* a = Add(WidgetType::kStaticText, {0, 0}, Picture());
  Widget* b = Add(WidgetType::kStaticText, {100, 100}, Picture());
  std::vector<RectI> composed;
  ASSERT_TRUE(ui.ComposeFrame(&composed));  // the first frame is due
  for (Widget* w : {a, b}) {
    w->draw_rect = w->bounds;
    w->bounds = {w->bounds.top, w->bounds.left + 5, w->bounds.bottom, w->bounds.right + 5};
    ui.InvalidateWidget(w);
  }
  clock.AdvanceMs(10);  // eight processors: 30 frames a second
  // A frame is due about every 33 ms: 10 ms is too soon, while the 30 ms added below make 40.
  EXPECT_FALSE(ui.ComposeFrame(&composed));
  EXPECT_TRUE(a->dirty);
  EXPECT_TRUE(b->dirty);
  // draw_rect still names the old place, so the area to be repainted there is not lost.
  EXPECT_EQ(a->draw_rect, (RectI{0, 0, 10, 10}));

  clock.AdvanceMs(30);
  ASSERT_TRUE(ui.ComposeFrame(&composed));
  // Both widgets, from their old places, which the refused frame did not hand out.
  EXPECT_EQ(composed, (std::vector<RectI>{{0, 0, 10, 10}, {100, 100, 110, 110}}));
  EXPECT_EQ(a->draw_rect, a->bounds);
  EXPECT_FALSE(a->dirty);
  EXPECT_FALSE(b->dirty);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
