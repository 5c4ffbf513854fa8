// Composing the page into the view's frame: pixels of backdrops, translucent widgets and progress
// layers; dirty rectangles against a full redraw; moving pictures.
#include <random>
#include <vector>

#include "Corvanta/Platform/Draw/Frame.h"
#include "Support/PagesFixture.h"
#include "Support/PixelImage.h"

namespace Corvanta::Frontend::Test {
namespace {

// Each channel within 1.
void ExpectNear(uint32_t actual, uint32_t expected) {
  for (int shift : {0, 8, 16, 24}) {
    const int a = int((actual >> shift) & 0xFF);
    const int e = int((expected >> shift) & 0xFF);
    EXPECT_LE(std::abs(a - e), 1) << std::hex << actual << " against " << expected;
  }
}

uint32_t Blend(uint32_t over, uint32_t under, int alpha) {
  uint32_t out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const int o = int((over >> shift) & 0xFF), u = int((under >> shift) & 0xFF);
    out |= uint32_t((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

class PagesCompose : public PagesTest {
 protected:
  // The page gives its pictures back before they go.
  ~PagesCompose() override { ui.ClearPage(); }
  PixelImage* Pixels(Vector2I size, uint32_t bits, uint32_t rgb, uint8_t alpha = 255) {
    images.push_back(std::make_unique<PixelImage>(size, bits, rgb, alpha));
    return images.back().get();
  }
  // A widget whose picture shows, at a fixed opacity (a fade that has ended).
  Widget* Shown(Vector2I at, Image* picture, float opacity = 1.0f) {
    auto widget = Make(WidgetType::kStaticText, at, picture);
    widget->fade_start = 0;
    widget->fade_duration = 0.001f;
    widget->fade_from = widget->fade_to = opacity;
    Widget* held = Add(std::move(widget));
    ui.SetWidgetState(held, kStateNormal);
    return held;
  }
  void Page(Vector2I size, uint32_t rgb) {
    ui.SetBackdrop(Pixels(size, 24, rgb));
    view.SetWindowSize(size);
    clock.AdvanceMs(10);  // every fade has ended
  }
  std::vector<std::unique_ptr<PixelImage>> images;
};

TEST_F(PagesCompose, BackdropTranslucentWidgetAndProgressLayers) {
  Page({64, 32}, 0x204060);
  Shown({4, 4}, Pixels({8, 8}, 32, 0xFF0000), 128.0f / 255.0f);
  auto bar = Make(WidgetType::kProgressBar, {20, 20}, Pixels({20, 4}, 24, 0x0000FF));
  bar->image_progress = Pixels({20, 4}, 24, 0x00FF00);
  bar->progress_value = 0.5f;
  bar->progress_fraction = 0.75f;
  bar->downloadAlpha = 128;
  Widget* held = Add(std::move(bar));
  ui.SetWidgetState(held, kStateNormal);
  ui.SetFullRedraw(true);
  ASSERT_TRUE(ui.ComposeFrame());

  const Platform::Draw::Frame& frame = view.GetFrame();
  ExpectNear(frame.At(0, 0), 0xFF204060u);
  ExpectNear(frame.At(63, 31), 0xFF204060u);
  ExpectNear(frame.At(5, 5), Blend(0xFF0000, 0x204060, 128));
  ExpectNear(frame.At(20, 21), 0xFF00FF00u);                       // the left half: progress
  ExpectNear(frame.At(29, 21), 0xFF00FF00u);
  ExpectNear(frame.At(30, 21), Blend(0x00FF00, 0x0000FF, 128));    // the download layer to 3/4
  ExpectNear(frame.At(34, 21), Blend(0x00FF00, 0x0000FF, 128));
  ExpectNear(frame.At(35, 21), 0xFF0000FFu);                       // the empty bar
  ExpectNear(frame.At(20, 24), 0xFF204060u);                       // below the bar
}

TEST_F(PagesCompose, NothingIsDrawnOutsideTheRectangle) {
  Page({32, 16}, 0x000000);
  Shown({0, 0}, Pixels({16, 16}, 32, 0xFFFFFF), 0.5f);
  ui.ComposeRect({0, 0, 16, 8});
  view.GetFrame().Fill({0, 8, 16, 32}, 0xFF102030);  // what the screen still shows there
  ui.ComposeRect({0, 0, 16, 4});
  EXPECT_EQ(view.GetFrame().At(10, 5), 0xFF102030u);
  ExpectNear(view.GetFrame().At(3, 2), Blend(0xFFFFFF, 0, 128));
}

// For random state changes of translucent, overlapping widgets that meet several rectangles,
// composing only what changed gives the pixels of a full redraw.
TEST_F(PagesCompose, DirtyRectanglesGiveTheSamePixelsAsAFullRedraw) {
  Page({96, 64}, 0x336699);
  std::vector<Widget*> widgets;
  std::mt19937 random(7);
  for (int i = 0; i < 8; ++i) {
    Widget* w = Shown({int32_t(random() % 70), int32_t(random() % 40)}, Pixels({16, 12}, 32, random() & 0xFFFFFF, 200),
                      float(64 + i * 24) / 255.0f);
    w->image_over = Pixels({24, 20}, 32, random() & 0xFFFFFF, 160);
    widgets.push_back(w);
  }
  ui.SetFullRedraw(true);
  ASSERT_TRUE(ui.ComposeFrame());
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(step);
    for (int change = 0; change < 1 + int(random() % 3); ++change) {
      Widget* w = widgets[random() % widgets.size()];
      if (random() % 5 == 0)
        ui.HideWidget(w);
      else
        ui.SetWidgetState(w, w->state == kStateNormal ? kStateOver : kStateNormal);
      ui.InvalidateWidget(w);
    }
    std::vector<RectI> rects;
    ASSERT_TRUE(ui.ComposeFrame(&rects));
    const Platform::Draw::Frame incremental = view.GetFrame();

    HeadlessView whole;
    whole.SetWindowSize({96, 64});
    ui.SetView(&whole);
    ui.ComposeRect({0, 0, 64, 96});
    ui.SetView(&view);
    int differing = 0;
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 96; ++x) differing += incremental.At(x, y) != whole.GetFrame().At(x, y);
    ASSERT_EQ(differing, 0);
  }
}

class PagesMovingPictures : public PagesCompose {
 protected:
  Widget* Moving(Vector2I from, Vector2I to, int32_t durationMs, RectI port, int32_t pauseMs = 0) {
    auto w = Make(WidgetType::kVsync, from, Pixels({10, 10}, 24, 0xFFFFFF));
    w->start_position = from;
    w->end_position = to;
    w->duration = durationMs;
    w->viewport = port;
    w->vsyncpause = pauseMs;
    w->bounds = port;
    Widget* held = Add(std::move(w));
    ui.SetWidgetState(held, kStateNormal);
    return held;
  }
};

TEST_F(PagesMovingPictures, TheyMoveWithinTheirViewportsAndPauseTogether) {
  Page({200, 100}, 0x000000);
  Widget* still = Moving({10, 10}, {90, 10}, 0, {0, 0, 100, 200});
  Widget* a = Moving({0, 50}, {100, 50}, 1000, {0, 0, 100, 95});
  Widget* b = Moving({100, 0}, {100, 80}, 1000, {0, 0, 100, 200});
  a->creation_time = b->creation_time = 1000 + 10 - 250;  // a quarter of the way
  ui.SetFullRedraw(true);
  ASSERT_TRUE(ui.ComposeFrame());
  EXPECT_EQ(still->position, (Vector2I{10, 10}));  // no duration: it stands at its start
  EXPECT_EQ(a->position, (Vector2I{25, 50}));
  EXPECT_EQ(b->position, (Vector2I{100, 20}));
  EXPECT_EQ(view.GetFrame().At(25, 50), 0xFFFFFFFFu);

  // Near its end a's picture reaches past its viewport's right edge, 95: it is cut there.
  a->creation_time = 1010 - 900;
  a->vsyncpause = 500;
  ui.SetFullRedraw(true);
  ASSERT_TRUE(ui.ComposeFrame());
  EXPECT_EQ(a->position, (Vector2I{90, 50}));
  EXPECT_EQ(a->clip, (RectI{0, 0, 10, 5}));
  EXPECT_EQ(view.GetFrame().At(94, 50), 0xFFFFFFFFu);
  EXPECT_EQ(view.GetFrame().At(95, 50), 0xFF000000u);

  // Past 98% of its way: every moving picture pauses, each starting afresh after the pause.
  a->creation_time = 1010 - 990;
  ui.SetFullRedraw(true);
  ASSERT_TRUE(ui.ComposeFrame());
  clock.AdvanceMs(100);
  ui.SetFullRedraw(true);
  ASSERT_TRUE(ui.ComposeFrame());
  EXPECT_EQ(b->creation_time, 1110u);
  EXPECT_EQ(view.GetFrame().At(100, 20), 0xFF000000u);  // b is not drawn during the pause
  clock.AdvanceMs(500);
  ui.SetFullRedraw(true);
  ASSERT_TRUE(ui.ComposeFrame());
  EXPECT_EQ(b->position, (Vector2I{100, 40}));  // half a second after the pause began anew
}

TEST_F(PagesMovingPictures, OneProcessorDrawsNone) {
  ui.SetCpuCountForTesting(1);
  Page({100, 100}, 0x000000);
  Moving({10, 10}, {10, 10}, 100, {0, 0, 100, 100});
  ui.SetFullRedraw(true);
  ASSERT_TRUE(ui.ComposeFrame());
  EXPECT_EQ(view.GetFrame().At(12, 12), 0xFF000000u);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
